// The memory the tree and the metadata behind it keep, per table, does not grow with the number of
// tables: the live heap after LoadSchemaTree of the wide schema at two sizes, counted by this test's
// own allocation functions (SQLite's own memory is not counted: it does not go through them).
#include <gtest/gtest.h>
#include <malloc.h>

#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "bench/metadata/wide_sqlite.h"
#include "tests/support/signed_in_window.h"

namespace {
std::atomic<long long> liveBytes{0};
}  // namespace

// The sanitizers bring allocation functions of their own, which these would fight.
#if defined(__SANITIZE_ADDRESS__)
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
    const long long before = liveBytes;
    app.load("main");
    EXPECT_TRUE(app.dialogs->messages().empty());
    return {liveBytes - before, app.store().nodeCount()};
}

TEST(TreeMemory, PerTableDoesNotGrowWithTheSchema) {
    if (!KV_COUNTS_ALLOCATIONS) GTEST_SKIP() << "allocations are the sanitizer's to count";
    const Kept small = keptByTree(400);
    const Kept large = keptByTree(1600);
    ASSERT_GT(small.bytes, 0);
    // Four times the tables, four times the nodes: the walk is the same per table.
    EXPECT_NEAR(static_cast<double>(large.nodes) / small.nodes, 4.0, 0.01);
    const double smallPerTable = static_cast<double>(small.bytes) / 400;
    const double largePerTable = static_cast<double>(large.bytes) / 1600;
    std::printf("kept per table: %.0f bytes at 400 tables, %.0f at 1600\n", smallPerTable, largePerTable);
    // Arrays that grow by doubling may stand anywhere up to twice their fill; beyond that, a cost per
    // table would be growing with the schema.
    EXPECT_LT(largePerTable, smallPerTable * 1.5);
}

}  // namespace
