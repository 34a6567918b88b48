// A PostgreSQL primary with two streaming standbys: which server each target_session_attrs reaches,
// browsing a standby, writes refused on it before anything is sent, and a change on the primary
// seen on a standby once replayed.
#include <gtest/gtest.h>

#include <libpq-fe.h>

#include <QTest>
#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

#include "dbclient/value.h"
#include "failure/failure.h"
#include "tests/cluster/cluster_fixture.h"

namespace {

using clustertest::edit;
using clustertest::rowWithKey;
using clustertest::scalar;

// PostgreSQL's packing of SQLSTATE 25006 (read_only_sql_transaction), worked out by hand:
// '2' | '5' << 6 | '6' << 24.
constexpr int kReadOnlyCode = 100663618;

const clustertest::Cluster& c() {
    return clustertest::pgReplicas();
}

// inet_server_port() is NULL over a Unix socket, and std::stoi would throw on the "<null>" that
// `scalar` gives then, so this needs a TCP connection.
int portOf(dbclient::DbDatabase& database) {
    return std::stoi(scalar(database, "select inet_server_port()"));
}

// The order of `nodes` is the order libpq tries them in, so uri({2, 1}, "") is a different case
// from uri({1, 2}, ""). An empty query leaves out the "?" too.
std::string uri(const std::vector<int>& nodes, const std::string& query) {
    return "postgresql://" + c().hostList(nodes) + "/" + c().dbname + (query.empty() ? "" : "?" + query);
}

// Looks a field up by its exact, case-sensitive name, so the tests do not depend on the column
// order of `select *`. An unknown name fails the test without stopping it and gives -1.
int column(dbclient::RecordSet& set, const std::string& name) {
    for (std::size_t i = 0; i < set.fields().size(); ++i)
        if (set.fields()[i].name == name) return static_cast<int>(i);
    ADD_FAILURE() << "no field " << name;
    return -1;
}

// Each case pairs a connection string with the port that must answer. libpq takes the first host
// that fits, so with nodes 1, 2, 3 and `standby` it passes over the primary and settles on node 2,
// never reaching node 3.
TEST(FailoverConnect, TargetSessionAttrsPickTheServer) {
    const int primary = c().ports[0], standby = c().ports[1];
    // The keyword form pairs hosts and ports by position, so the same address is repeated once for
    // each port.
    const std::string keywords = "host=127.0.0.1,127.0.0.1,127.0.0.1 port=" + std::to_string(c().ports[0]) +
                                 "," + std::to_string(c().ports[1]) + "," + std::to_string(c().ports[2]) +
                                 " dbname=kolva";
    const struct {
        std::string databaseName;
        int expectedPort;
    } cases[] = {
        {uri({1, 2, 3}, "target_session_attrs=read-write"), primary},
        {uri({2, 3, 1}, "target_session_attrs=read-write"), primary},
        {uri({2, 3, 1}, "target_session_attrs=primary"), primary},
        {uri({1, 2, 3}, "target_session_attrs=standby"), standby},
        {uri({1, 2, 3}, "target_session_attrs=read-only"), standby},
        {uri({1, 2, 3}, "target_session_attrs=prefer-standby"), standby},
        // With no standby named, prefer-standby settles for the primary.
        {uri({1}, "target_session_attrs=prefer-standby"), primary},
        {uri({2, 1}, "target_session_attrs=any"), standby},
        {uri({2, 1}, ""), standby},
        {keywords + " target_session_attrs=read-write", primary},
        {keywords + " target_session_attrs=standby", standby},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.databaseName);
        const auto db = c().connect(k.databaseName);
        EXPECT_EQ(portOf(*db), k.expectedPort);
    }
}

// Both nodes named are standbys, so read-write has no match. The message must carry both ports,
// which shows that the search went on past the first refusal.
TEST(FailoverConnect, NoServerOfTheWantedKindFailsNamingEachHost) {
    try {
        c().connect(uri({2, 3}, "target_session_attrs=read-write"));
        FAIL() << "connected to a standby for read-write";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number, 440);
        EXPECT_NE(failure.message.find(std::to_string(c().ports[1])), std::string::npos) << failure.message;
        EXPECT_NE(failure.message.find(std::to_string(c().ports[2])), std::string::npos) << failure.message;
        EXPECT_NE(failure.message.find("read-only"), std::string::npos) << failure.message;
    }
}

TEST(FailoverConnect, LoadBalanceHostsAsFarAsTheInstalledLibpqKnowsIt) {
    const std::string name = uri({2, 3}, "target_session_attrs=standby&load_balance_hosts=random");
    if (PQlibVersion() >= 160000) {
        // The choice is random, so no single port can be expected: either standby will do, and
        // only the primary's port is wrong. Four connections give the draw several chances to go
        // astray.
        for (int i = 0; i < 4; ++i) EXPECT_NE(portOf(*c().connect(name)), c().ports[0]);
        return;
    }
    // libpq before 16 has no such parameter, and says so.
    try {
        c().connect(name);
        FAIL() << "libpq " << PQlibVersion() << " took load_balance_hosts";
    } catch (const Failure& failure) {
        EXPECT_NE(failure.message.find("load_balance_hosts"), std::string::npos) << failure.message;
    }
}

TEST(FailoverStandby, BrowsesTheTreeAndPagesTheGrid) {
    const auto db = c().connect(uri({1, 2, 3}, "target_session_attrs=standby"));
    ASSERT_EQ(portOf(*db), c().ports[1]);
    const auto schema = db->GetMetadata("public");
    ASSERT_EQ(schema->TypeCode(), 21);
    EXPECT_EQ(db->GetMetadata("emp")->TypeCode(), 1);

    const auto emp = db->OpenRecordSet("select * from emp", 0);
    // The record set itself still counts as editable on a standby; the refusal comes when a write
    // is tried, as the next tests show.
    EXPECT_FALSE(emp->isReadOnly());
    std::int64_t fetched = emp->knownRowCount();
    while (emp->fetchMore()) {
        // Each successful fetch must add rows, otherwise this loop would never end.
        ASSERT_GT(emp->knownRowCount(), fetched);
        fetched = emp->knownRowCount();
    }
    EXPECT_EQ(emp->countRows(), 18);
    EXPECT_EQ(dbclient::toText(emp->row(rowWithKey(*emp, 7839)).at(column(*emp, "ename"))), "KING");
    // Refresh after the paging must neither lose rows nor count them twice.
    emp->Refresh();
    EXPECT_EQ(emp->countRows(), 18);
}

// The statements a server logged between two markers of the test's own.
class ServerLog {
  public:
    // The marker reaches the log as part of an ordinary query, so `node` has to be the node that
    // `database` is connected to. The random number keeps markers of earlier runs in the same log
    // from matching. The database is held by reference and must outlive this object.
    ServerLog(dbclient::DbDatabase& database, int node) : database_(database), node_(node) {
        marker_ = "kv-mark-" + std::to_string(std::random_device{}());
        scalar(database_, "select '" + marker_ + "-start'");
    }
    // Every logged line after the start marker up to the end marker, sent now.
    std::string sinceStart() {
        scalar(database_, "select '" + marker_ + "-end'");
        std::ifstream in(c().dir + "/node" + std::to_string(node_) + ".log");
        std::stringstream all;
        all << in.rdbuf();
        const std::string text = all.str();
        const auto from = text.find(marker_ + "-start");
        const auto to = text.find(marker_ + "-end");
        EXPECT_NE(from, std::string::npos) << "the server logs no statements";
        EXPECT_NE(to, std::string::npos);
        // An empty text would satisfy a caller that checks for the absence of a statement; the two
        // expectations above have already failed the test by then.
        if (from == std::string::npos || to == std::string::npos) return {};
        return text.substr(from, to - from);
    }

  private:
    dbclient::DbDatabase& database_;
    int node_;
    std::string marker_;
};

// Tries each kind of write on a standby and checks it from three sides: the error the caller sees,
// the statements in the standby's log, and the data on the primary.
TEST(FailoverStandby, WritesAreRefusedBeforeAnyOfThemIsSent) {
    const auto db = c().connect(uri({2}, ""));
    const auto primary = c().connect(uri({1}, ""));
    const struct {
        const char* name;
        bool inTransaction;
        // A plain function pointer is enough because the lambdas capture nothing; the row and the
        // sal column come in as arguments.
        void (*write)(dbclient::RecordSet&, std::int64_t row, int sal);
    } cases[] = {
        {"Update", false,
         [](dbclient::RecordSet& set, std::int64_t row, int sal) {
             set.setCurrentRecord(row);
             set.setField(sal, std::string("1234.00"));
             set.Update();
         }},
        {"Delete", false,
         [](dbclient::RecordSet& set, std::int64_t row, int) {
             set.setCurrentRecord(row);
             set.Delete();
         }},
        {"Insert", false,
         [](dbclient::RecordSet& set, std::int64_t, int sal) {
             // Counted before the pending row is added, so it is the new row's position: with 18
             // rows at 0 to 17, the new one is 18.
             const std::int64_t rows = set.countRows();
             set.setPendingNewRows(1);
             set.setCurrentRecord(rows);
             set.setField(0, std::int64_t{9901});
             set.setField(1, std::string("NEW"));
             set.setField(sal, std::string("1000.00"));
             set.Update();
         }},
        {"Update after BeginTrans", true,
         [](dbclient::RecordSet& set, std::int64_t row, int sal) {
             set.setCurrentRecord(row);
             set.setField(sal, std::string("1234.00"));
             set.Update();
         }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto emp = db->OpenRecordSet("select * from emp", 0);
        const std::int64_t row = rowWithKey(*emp, 7369);
        // Started before BeginTrans, so that a SAVEPOINT sent for the transaction would fall
        // between the markers too.
        ServerLog log(*db, 2);
        if (k.inTransaction) db->BeginTrans();
        try {
            k.write(*emp, row, column(*emp, "sal"));
            // Does not leave the test as FAIL would, so the transaction below is still ended and
            // the log still checked.
            ADD_FAILURE() << "the standby took the write";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number, 440);
            EXPECT_NE(failure.message.find("read-only (a hot standby)"), std::string::npos)
                << failure.message;
            // The code is expected although no write was sent, so it cannot have come from the
            // server's answer to one.
            EXPECT_EQ(db->ServerErrorCode(), kReadOnlyCode);
        }
        // The refused write must leave the transaction usable: an exception from this commit would
        // fail the test.
        if (k.inTransaction) db->CommitTrans();
        const std::string sent = log.sinceStart();
        for (const char* statement : {"UPDATE", "DELETE", "INSERT", "SAVEPOINT"})
            EXPECT_EQ(sent.find(statement), std::string::npos) << sent;
        // Read from the primary, where a write would have to land; a standby could still be
        // behind.
        EXPECT_EQ(scalar(*primary, "select sal from emp where empno = 7369"), "800.00");
        EXPECT_EQ(scalar(*primary, "select count(*) from emp"), "18");
    }
}

TEST(FailoverStandby, AReadOnlySessionOnThePrimaryIsRefusedByTheServerWithItsCode) {
    // The value decodes to `-c default_transaction_read_only=on`; the space and the equals sign
    // are percent-encoded because they stand inside a URI parameter.
    const auto db = c().connect(uri({1}, "options=-c%20default_transaction_read_only%3Don"));
    const auto emp = db->OpenRecordSet("select * from emp", 0);
    emp->setCurrentRecord(rowWithKey(*emp, 7369));
    emp->setField(column(*emp, "sal"), std::string("1234.00"));
    try {
        emp->Update();
        FAIL() << "a read-only transaction wrote";
    } catch (const Failure& failure) {
        EXPECT_NE(failure.message.find("read-only transaction"), std::string::npos) << failure.message;
        // Tells the two refusals apart: this server is no standby, so the text must be the
        // server's own, while the error code is the same in both cases.
        EXPECT_EQ(failure.message.find("hot standby"), std::string::npos) << failure.message;
    }
    EXPECT_EQ(db->ServerErrorCode(), kReadOnlyCode);
    // A new session without the option reads the stored value, unaffected by the failed
    // transaction.
    EXPECT_EQ(scalar(*c().connect(uri({1}, "")), "select sal from emp where empno = 7369"), "800.00");
}

// Waits until `standby` has replayed everything `primary` has written so far: the insert position, as
// the commits of the fixture (synchronous_commit off) may not be written out yet.
void waitForReplay(dbclient::DbDatabase& primary, dbclient::DbDatabase& standby) {
    // Taken once, before the polling, so later writes on the primary do not move the goal.
    const std::string lsn = scalar(primary, "select pg_current_wal_insert_lsn()::text");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The cast makes the server compare positions as pg_lsn; as text, '0/9000000' would sort after
    // '0/10000000'.
    while (scalar(standby, "select pg_last_wal_replay_lsn() >= '" + lsn + "'::pg_lsn") != "True") {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the standby did not replay " << lsn;
        QTest::qWait(5);
    }
}

TEST(FailoverStandby, AnUpdateOnThePrimaryShowsOnTheStandbyAfterRefreshOnceReplayed) {
    const auto standby = c().connect(uri({3}, ""));
    const auto primary = c().connect(uri({1}, "target_session_attrs=read-write"));
    // Opened before the write, so the new value can only appear in it through Refresh.
    const auto grid = standby->OpenRecordSet("select * from dept", 0);
    const int loc = column(*grid, "loc");
    // The edit below is not undone, so this needs a dept 40 that still has its first value.
    EXPECT_EQ(dbclient::toText(grid->row(rowWithKey(*grid, 40)).at(loc)), "BOSTON");

    const auto written = primary->OpenRecordSet("select * from dept", 0);
    edit(*written, 40, loc, "PORTLAND");

    // Without this wait Refresh could run before the standby has replayed the commit and read
    // BOSTON again.
    waitForReplay(*primary, *standby);
    grid->Refresh();
    EXPECT_EQ(dbclient::toText(grid->row(rowWithKey(*grid, 40)).at(loc)), "PORTLAND");
}

}  // namespace
