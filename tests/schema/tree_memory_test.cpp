// The memory the tree and the metadata behind it keep, per table: what LoadSchemaTree of the wide
// schema leaves held, counted by this test's own allocation functions and by the block source's
// count of its blocks (the node and text tables' blocks never pass through operator new). SQLite's
// own memory is not counted: it goes through neither.
#include <gtest/gtest.h>
#include <malloc.h>

#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "bench/metadata/wide_sqlite.h"
#include "dbclient/block_memory.h"
#include "tests/support/signed_in_window.h"

namespace {
std::atomic<long long> liveBytes{0};
}  // namespace

// The sanitizers bring allocation functions of their own, which these would fight.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KV_COUNTS_ALLOCATIONS 0
#else
#define KV_COUNTS_ALLOCATIONS 1

void* operator new(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) throw std::bad_alloc();
    liveBytes += static_cast<long long>(malloc_usable_size(p));
    return p;
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    if (!p) return;
    liveBytes -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}
#endif

namespace {

constexpr double kBoundPerTable = 8000;

long long held() {
    return liveBytes + dbclient::blockBytesHeld.load();
}

struct Kept {
    long long bytes;
    int nodes;
};

// What the whole tree of a wide schema of `tables` tables keeps on the heap once it is shown.
Kept keptByTree(int tables) {
    const QTemporaryDir dir;
    const std::string path = dir.filePath("wide.db").toStdString();
    EXPECT_TRUE(bench::makeWideSqlite(path, tables, tables / 20));
    testsupport::SignedInWindow app;
    app.signIn(path, "");
    const long long before = held();
    app.load("main");
    EXPECT_TRUE(app.dialogs->messages().empty());
    return {held() - before, app.store().nodeCount()};
}

TEST(TreeMemory, PerTableDoesNotGrowAndStaysWithinItsBound) {
    if (!KV_COUNTS_ALLOCATIONS) GTEST_SKIP() << "allocations are the sanitizer's to count";
    // Both sizes are walked in parts, each part filling blocks of its own.
    const Kept small = keptByTree(2000);
    const Kept large = keptByTree(8000);
    ASSERT_GT(small.bytes, 0);
    // Four times the tables, four times the nodes: the walk is the same per table.
    EXPECT_NEAR(static_cast<double>(large.nodes) / small.nodes, 4.0, 0.01);
    const double smallPerTable = static_cast<double>(small.bytes) / 2000;
    const double largePerTable = static_cast<double>(large.bytes) / 8000;
    std::printf("kept per table: %.0f bytes at 2000 tables, %.0f at 8000 (%d nodes)\n", smallPerTable,
                largePerTable, large.nodes);
    // Arrays that grow by doubling may stand anywhere up to twice their fill; beyond that, a cost per
    // table would be growing with the schema.
    EXPECT_LT(largePerTable, smallPerTable * 1.5);
    // What the tree and its metadata hold today (about 6,200 bytes a table), with room for a block's
    // worth of rounding; twice it would be a regression.
    EXPECT_LT(largePerTable, kBoundPerTable);
    EXPECT_GT(largePerTable, kBoundPerTable / 4) << "the count no longer sees the tree's memory";
}

}  // namespace
