// Long runs through the real main window: a thousand tables opened one after another, and a
// hundred schema roots loaded. Handles must come back and memory must stop growing once the first
// rounds have warmed the caches. Counts are asserted, never times; the figures are printed.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/signed_in_window.h"
#include "tests/support/temp_sqlite.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMemoryIsMeasurable = false;  // the sanitizers hold freed memory back on purpose
#else
constexpr bool kMemoryIsMeasurable = true;
#endif

long residentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

// Files, sockets and pipes. Qt's worker threads come and go with an event descriptor each, on a
// schedule of their own; those are counted apart, as threads.
int openDescriptors() {
    int count = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
        if (!fd.symLinkTarget().contains(QStringLiteral("anon_inode:[eventfd]"))) ++count;
    return count;
}

int threads() {
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}

std::string descriptorTargets() {
    std::string targets;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::Files | QDir::System))
        targets += fd.fileName().toStdString() + "=" + fd.symLinkTarget().toStdString() + " ";
    return targets;
}

std::string tableName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "T%04d", i);
    return name;
}

constexpr int kTables = 1000;

std::string manyTables() {
    std::string sql = "begin;";
    for (int i = 0; i < kTables; ++i) {
        const std::string name = tableName(i);
        sql += "create table " + name + " (id integer primary key, label text, amount real);";
        sql += "insert into " + name + " values (1, '" + name + "', 1.5), (2, 'two', 2.5), (3, NULL, 3.5);";
    }
    return sql + "commit;";
}

TEST(Soak, AThousandTablesOpenedOneAfterAnother) {
    const testsupport::TempSqlite file(manyTables(), "soak.db");
    const int descriptorsBefore = openDescriptors();
    long afterWarmUp = 0;
    int descriptorsAfterWarmUp = 0;
    {
        testsupport::SignedInWindow app;
        app.signIn(file.path(), "soak");
        for (int i = 0; i < kTables; ++i) {
            const std::string name = tableName(i);
            ASSERT_TRUE(app.openTable(name + "   (Table)")) << name;
            ASSERT_EQ(app.column(1), QStringList({QString::fromStdString(name), "two", "NULL"})) << name;
            if (i == 99) {
                afterWarmUp = residentKiB();
                descriptorsAfterWarmUp = openDescriptors();
            }
        }
        EXPECT_TRUE(app.dialogs->messages().empty()) << app.dialogs->messages().front();
        const long atEnd = residentKiB();
        const int descriptorsAtEnd = openDescriptors();
        std::printf("soak: tables 100 -> %d: VmRSS %ld -> %ld KiB (%+ld), descriptors %d -> %d, threads %d\n",
                    kTables, afterWarmUp, atEnd, atEnd - afterWarmUp, descriptorsAfterWarmUp,
                    descriptorsAtEnd, threads());
        EXPECT_EQ(descriptorsAtEnd, descriptorsAfterWarmUp) << descriptorTargets();
        // 900 more tables may cost the odd page of allocator slack, not a record set each.
        if (kMemoryIsMeasurable) {
            EXPECT_LT(atEnd - afterWarmUp, 4 * 1024);
        }
    }
    std::printf("soak: descriptors before sign-in %d, after sign-out %d\n", descriptorsBefore,
                openDescriptors());
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

TEST(Soak, AHundredSchemaRootsInOneWindow) {
    std::string sql =
        "create table DEPT (DEPTNO integer primary key, DNAME text);"
        "create view V as select * from DEPT;";
    for (int i = 0; i < 30; ++i)
        sql += "create table " + tableName(i) +
               " (id integer primary key, d integer references DEPT, x text);"
               "create index I" +
               tableName(i) + " on " + tableName(i) + "(x);";
    const testsupport::TempSqlite file(sql, "roots.db");
    const int descriptorsBefore = openDescriptors();
    {
        testsupport::SignedInWindow app;
        app.signIn(file.path(), "roots");
        const int nodesPerRoot = app.nodeCount();
        ASSERT_GT(nodesPerRoot, 100);
        long after[101] = {};
        for (int root = 2; root <= 100; ++root) {
            Module1::LoadSchemaTree();
            if (root == 10 || root == 55 || root == 100) after[root] = residentKiB();
        }
        EXPECT_TRUE(app.dialogs->messages().empty()) << app.dialogs->messages().front();
        EXPECT_EQ(app.store().rowCount(), 100);
        EXPECT_EQ(app.nodeCount(), 100 * nodesPerRoot);
        const long firstHalf = after[55] - after[10];
        const long secondHalf = after[100] - after[55];
        std::printf("soak: %d nodes a root; VmRSS at roots 10/55/100: %ld/%ld/%ld KiB (%+ld, %+ld)\n",
                    nodesPerRoot, after[10], after[55], after[100], firstHalf, secondHalf);
        // Each root holds its nodes, so memory grows with the roots, but evenly: the second 45 roots
        // cost no more than the first 45 did, and nothing else piles up.
        // The node store grows in blocks of a few megabytes, hence the slack of one block.
        if (kMemoryIsMeasurable) {
            EXPECT_LE(secondHalf, firstHalf + 4 * 1024);
            EXPECT_LE(after[100] - after[10], 90L * nodesPerRoot * 200 / 1024 + 4 * 1024)
                << "more than 200 bytes a node";
        }
        EXPECT_EQ(openDescriptors(), descriptorsBefore + 1) << "the database file, and nothing more";
    }
    EXPECT_EQ(openDescriptors(), descriptorsBefore);
}

}  // namespace
