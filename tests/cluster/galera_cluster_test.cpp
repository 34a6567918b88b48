// A Galera cluster of three MariaDB nodes: a list of hosts tried in order, two nodes writing one row
// at once, and a node stopped while the program uses it.
#include <gtest/gtest.h>

#include <QTest>
#include <chrono>
#include <iostream>

#include "dbclient/value.h"
#include "failure/failure.h"
#include "tests/cluster/cluster_fixture.h"

namespace {

using clustertest::edit;
using clustertest::rowWithKey;
using clustertest::scalar;
using Clock = std::chrono::steady_clock;

const clustertest::Cluster& c() {
    return clustertest::galera();
}

std::string uri(const std::string& hosts) {
    return "mariadb://" + hosts + "/" + c().dbname;
}

std::string nodes(const std::vector<int>& list) {
    return c().hostList(list);
}

// A loopback port no node listens on: the fixture leaves the ports between the nodes' groups free.
std::string closed(int offset) {
    return "127.0.0.1:" + std::to_string(c().ports[0] + 5 + offset);
}

int portOf(dbclient::DbDatabase& database) {
    return std::stoi(scalar(database, "select @@port"));
}

constexpr int kSal = 5;  // emp: empno, ename, job, mgr, hiredate, sal, ...
constexpr int kLoc = 2;  // dept: deptno, dname, loc

TEST(GaleraConnect, TheHostsAreTriedInTheirOrder) {
    const struct {
        std::string hosts;
        int expectedNode;
    } cases[] = {
        {nodes({1}), 1},
        {nodes({3, 1, 2}), 3},
        {closed(0) + "," + nodes({2, 3}), 2},
        {closed(0) + "," + closed(1) + "," + nodes({3}), 3},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.hosts);
        const auto db = c().connect(uri(k.hosts));
        EXPECT_EQ(portOf(*db), c().ports.at(static_cast<std::size_t>(k.expectedNode - 1)));
        EXPECT_EQ(db->GetMetadata("emp")->TypeCode(), 1);
    }
}

TEST(GaleraConnect, NoHostAnsweringFailsNamingThemAll) {
    const std::string hosts = closed(0) + "," + closed(1);
    try {
        c().connect(uri(hosts));
        FAIL() << "connected to " << hosts;
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number, 440);
        EXPECT_NE(failure.message.find("cannot connect to MariaDB at " + hosts), std::string::npos)
            << failure.message;
        EXPECT_EQ(failure.message.find(c().password), std::string::npos);
    }
}

// Polls `database` until `sql` gives `expected`, for at most 10 s: the other nodes apply a
// committed change a moment after the commit returns.
void expectEventually(dbclient::DbDatabase& database, const std::string& sql, const std::string& expected) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    std::string seen;
    while ((seen = scalar(database, sql)) != expected && Clock::now() < deadline) QTest::qWait(10);
    EXPECT_EQ(seen, expected) << sql;
}

TEST(GaleraConflict, TwoNodesWritingOneRowAtOnceLeaveTheFirstCommitted) {
    const auto first = c().connect(uri(nodes({1})));
    const auto second = c().connect(uri(nodes({2})));
    const auto mine = first->OpenRecordSet("select * from emp", 0);
    const auto theirs = second->OpenRecordSet("select * from emp", 0);

    first->BeginTrans();
    edit(*mine, 7521, kSal, "2222.00");
    // The other node knows nothing of our row lock: its write is certified first.
    edit(*theirs, 7521, kSal, "3333.00");
    try {
        first->CommitTrans();
        FAIL() << "both writes of the row were committed";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number, 440);
        EXPECT_NE(failure.message.find("the row was changed by someone else"), std::string::npos)
            << failure.message;
    }
    EXPECT_EQ(first->ServerErrorCode(), 1213);
    // The server ended the transaction, and the program follows it: a new one can begin.
    EXPECT_NO_THROW(first->BeginTrans());
    first->Rollback();
    for (const auto& db : {first, second, c().connect(uri(nodes({3})))})
        expectEventually(*db, "select sal from emp where empno = 7521", "3333.00");
    mine->Refresh();
    EXPECT_EQ(dbclient::toText(mine->row(rowWithKey(*mine, 7521)).at(kSal)), "3333.00");
}

// Another node's write of a row the open transaction holds is certified first, and the cluster rolls
// the transaction back; the program's next statement hears of it. From then on nothing the user
// edits may be committed on its own while the transaction is shown open.
TEST(GaleraConflict, AConflictReportedInsideATransactionLeavesItLost) {
    const auto first = c().connect(uri(nodes({1})));
    const auto second = c().connect(uri(nodes({2})));
    const auto watcher = c().connect(uri(nodes({1})));
    const auto mine = first->OpenRecordSet("select * from emp", 0);
    const auto theirs = second->OpenRecordSet("select * from emp", 0);

    first->BeginTrans();
    edit(*mine, 7844, kSal, "2222.00");
    edit(*theirs, 7844, kSal, "3434.00");
    // Once node 1 has applied the other write, it has rolled ours back.
    expectEventually(*watcher, "select sal from emp where empno = 7844", "3434.00");
    try {
        edit(*mine, 7900, kSal, "1111.00");
        FAIL() << "a write went on in a transaction the cluster rolled back";
    } catch (const Failure& failure) {
        EXPECT_NE(failure.message.find("the server rolled back the open transaction"), std::string::npos)
            << failure.message;
    }
    EXPECT_EQ(first->ServerErrorCode(), 1213);
    EXPECT_EQ(first->transactionState(), dbclient::TransactionState::Lost);
    for (const std::int64_t empno : {7900, 7934}) {
        mine->Refresh();
        try {
            edit(*mine, empno, kSal, "1111.00");
            ADD_FAILURE() << "the write of " << empno << " went through";
        } catch (const Failure& failure) {
            EXPECT_NE(failure.message.find("press Rollback Transcation"), std::string::npos)
                << failure.message;
        }
    }
    for (const auto& db : {watcher, second}) {
        EXPECT_EQ(scalar(*db, "select sal from emp where empno = 7900"), "950.00");
        EXPECT_EQ(scalar(*db, "select sal from emp where empno = 7934"), "1300.00");
    }
    try {
        first->CommitTrans();
        ADD_FAILURE() << "a rolled back transaction was committed";
    } catch (const Failure& failure) {
        EXPECT_NE(failure.message.find("the server had rolled back the open transaction"), std::string::npos)
            << failure.message;
    }
    EXPECT_EQ(first->transactionState(), dbclient::TransactionState::None);
    // Writes commit on their own again.
    mine->Refresh();
    edit(*mine, 7900, kSal, "951.00");
    expectEventually(*second, "select sal from emp where empno = 7900", "951.00");
}

// The nodes roll back the whole transaction at a lock wait's timeout (innodb_rollback_on_timeout),
// and the error says only that the wait timed out: the program asks the server whether the
// transaction is still there, and refuses to write outside the one the user believes open.
TEST(GaleraLockWait, ATimeoutThatRollsBackTheTransactionLeavesItLost) {
    // Lock waits end a little before the read timeout, here after a second.
    const auto first = c().connect(uri(nodes({1})) + "?read_timeout=3");
    const auto holder = c().connect(uri(nodes({1})));
    const auto watcher = c().connect(uri(nodes({2})));
    const auto mine = first->OpenRecordSet("select * from emp", 0);
    const auto held = holder->OpenRecordSet("select * from emp", 0);
    const auto salOf = [](dbclient::DbDatabase& db, int empno) {
        return scalar(db, "select sal from emp where empno = " + std::to_string(empno));
    };
    const std::string turner = salOf(*watcher, 7844);
    const std::string miller = salOf(*watcher, 7934);
    ASSERT_NE(turner, "2222.00");
    ASSERT_NE(miller, "1111.00");
    holder->BeginTrans();
    edit(*held, 7900, kSal, "960.00");
    const std::shared_ptr<void> release(nullptr, [&](void*) { holder->Rollback(); });

    first->BeginTrans();
    edit(*mine, 7844, kSal, "2222.00");
    try {
        edit(*mine, 7900, kSal, "1111.00");
        FAIL() << "a write waited past its lock wait timeout and went through";
    } catch (const Failure& failure) {
        EXPECT_NE(failure.message.find("Lock wait timeout exceeded"), std::string::npos) << failure.message;
        EXPECT_NE(failure.message.find("everything done since Begin Transcation; press Rollback Transcation"),
                  std::string::npos)
            << failure.message;
    }
    EXPECT_EQ(first->ServerErrorCode(), 1205);
    EXPECT_EQ(first->transactionState(), dbclient::TransactionState::Lost);
    // A write of a row nobody holds is refused too: outside the transaction it would commit alone.
    mine->Refresh();
    try {
        edit(*mine, 7934, kSal, "1111.00");
        ADD_FAILURE() << "a write went on in a transaction the server rolled back";
    } catch (const Failure& failure) {
        EXPECT_NE(failure.message.find("press Rollback Transcation"), std::string::npos) << failure.message;
    }
    for (const auto& db : {first, watcher}) {
        EXPECT_EQ(salOf(*db, 7844), turner);
        EXPECT_EQ(salOf(*db, 7934), miller);
    }
    first->Rollback();
    EXPECT_EQ(first->transactionState(), dbclient::TransactionState::None);
    // Writes commit on their own again.
    mine->Refresh();
    edit(*mine, 7934, kSal, "1111.00");
    expectEventually(*watcher, "select sal from emp where empno = 7934", "1111.00");
    mine->Refresh();
    edit(*mine, 7934, kSal, miller);
    expectEventually(*watcher, "select sal from emp where empno = 7934", miller);
}

TEST(GaleraNodeStopped, TheNextOperationReconnectsToTheNextNode) {
    const std::string name = uri(nodes({1, 2, 3}));
    const auto outside = c().connect(name);
    const auto inside = c().connect(name);
    ASSERT_EQ(portOf(*outside), c().ports[0]);
    const auto alone = c().connect(uri(nodes({1})));
    const auto dept = outside->OpenRecordSet("select * from dept", 0);
    const auto emp = inside->OpenRecordSet("select * from emp", 0);
    inside->BeginTrans();
    edit(*emp, 7654, kSal, "4444.00");

    const auto stopping = Clock::now();
    c().run("halt", 1);
    const auto stopped = Clock::now();
    dept->Refresh();
    const auto done = Clock::now();
    using Ms = std::chrono::duration<double, std::milli>;
    std::cout << "galera: node stop begun -> first successful operation on another node: "
              << Ms(done - stopping).count()
              << " ms (of which the reconnect after the node was gone: " << Ms(done - stopped).count()
              << " ms)" << std::endl;
    ::testing::Test::RecordProperty("galera_reconnect_ms", static_cast<int>(Ms(done - stopped).count()));

    EXPECT_EQ(portOf(*outside), c().ports[1]);
    edit(*dept, 20, kLoc, "HOUSTON");
    EXPECT_EQ(scalar(*outside, "select loc from dept where deptno = 20"), "HOUSTON");

    try {
        emp->Refresh();
        FAIL() << "the lost transaction went on";
    } catch (const Failure& failure) {
        EXPECT_NE(failure.message.find("the open transaction"), std::string::npos) << failure.message;
        EXPECT_NE(failure.message.find("now to 127.0.0.1:" + std::to_string(c().ports[1])), std::string::npos)
            << failure.message;
    }
    EXPECT_EQ(inside->ServerErrorCode(), 2013);

    // With only the stopped node named there is nowhere else to go, now or at the next try.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            scalar(*alone, "select 1");
            ADD_FAILURE() << "reached a stopped node";
        } catch (const Failure& failure) {
            EXPECT_NE(failure.message.find("the connection to the server was lost"), std::string::npos)
                << failure.message;
            EXPECT_EQ(failure.message.find(c().password), std::string::npos);
        }
    }
    EXPECT_EQ(scalar(*inside, "select sal from emp where empno = 7654"), "1250.00");
    EXPECT_EQ(portOf(*inside), c().ports[1]);

    c().run("resume", 1);
}

}  // namespace
