// A schema's catalog read outside a transaction: a large schema's columns on the user's session,
// the rest on a second session beside it; a small schema's all on the user's session. The second
// session reads what one session would, is cancelled with the first, is gone after the read, and
// holds up none of the first session's reads, however slow its sign-in; a server that takes no
// second session still gets read.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "dbclient/postgres/pg_connect.h"
#include "dbclient/postgres/pg_connection.h"
#include "dbclient/postgres/pg_database.h"
#include "failure/failure.h"
#include "tests/dbclient/server_test_support.h"
#include "tests/support/proxy/turn_proxy.h"
#include "tests/support/server_fixture.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::string> walked(dbclient::DbDatabase& db, const std::string& name) {
    std::vector<std::string> lines;
    servertest::walk(*db.GetMetadata(name), "", 10, lines);
    return lines;
}

constexpr char kApplication[] = "kv_beside_test";

// Whether a second session pays is judged from how long the sign-in took; on a busy machine, or in
// a sanitizer's build, it takes several times as long as on a quiet one and no read would pay. The
// sign-in of a quiet loopback, whatever this machine's load, keeps the reads here on the sessions
// they are meant for.
std::shared_ptr<dbclient::DbDatabase> onAQuietLink(std::shared_ptr<dbclient::DbDatabase> db) {
    std::dynamic_pointer_cast<dbclient::postgres::PgDatabase>(db)->connection()->setSignInTime(5ms);
    return db;
}

std::shared_ptr<dbclient::DbDatabase> signIn(const std::string& user, const std::string& password) {
    const auto& f = testsupport::pgFixture();
    int code = -1;
    return onAQuietLink(
        dbclient::postgres::open(f.uri() + "?application_name=" + kApplication, {user, password}, code));
}

// Large enough that its columns take longer to read than a second session takes to sign in on
// loopback: 3,000 tables with keys beside a few objects of every kind.
constexpr int kFillers = 3000;

class PgCatalogBeside : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        small_ = std::make_unique<servertest::Scratch>(servertest::Server::PostgreSQL, "kv_beside_small");
        scratch_ = std::make_unique<servertest::Scratch>(servertest::Server::PostgreSQL, "kv_beside");
        scratch_->other().exec(
            "CREATE TABLE kv_beside.dept (deptno int PRIMARY KEY, dname text NOT NULL DEFAULT 'new');"
            "CREATE TABLE kv_beside.emp (empno int PRIMARY KEY, ename varchar(20), "
            "  deptno int REFERENCES kv_beside.dept, pay numeric(8,2));"
            "CREATE INDEX emp_ename ON kv_beside.emp (ename);"
            "COMMENT ON TABLE kv_beside.emp IS 'people';"
            "CREATE VIEW kv_beside.staff AS SELECT e.ename, d.dname FROM kv_beside.emp e "
            "  JOIN kv_beside.dept d USING (deptno);"
            "CREATE VIEW kv_beside.names AS SELECT ename FROM kv_beside.emp;"
            "CREATE SEQUENCE kv_beside.ids START 5;"
            "CREATE TYPE kv_beside.mood AS ENUM ('calm', 'busy');"
            "CREATE TYPE kv_beside.pair AS (a int, b text);"
            "CREATE FUNCTION kv_beside.twice(n int) RETURNS int LANGUAGE sql AS 'SELECT 2 * n';"
            "CREATE TABLE kv_beside_small.emp (empno int PRIMARY KEY, ename text);"
            "CREATE VIEW kv_beside_small.names AS SELECT ename FROM kv_beside_small.emp;");
        // A few hundred tables a transaction, for the server's lock table.
        for (int from = 1; from <= kFillers; from += kBatch)
            scratch_->other().exec("DO $$ BEGIN FOR i IN " + std::to_string(from) + ".." +
                                   std::to_string(from + kBatch - 1) +
                                   " LOOP EXECUTE format('CREATE TABLE kv_beside.f%s (id int PRIMARY KEY, "
                                   "note text)', i); END LOOP; END $$");
    }
    static void TearDownTestSuite() {
        for (int from = 1; from <= kFillers; from += kBatch) {
            std::string tables;
            for (int i = from; i < from + kBatch; ++i)
                tables += (tables.empty() ? "kv_beside.f" : ", kv_beside.f") + std::to_string(i);
            scratch_->other().exec("DROP TABLE " + tables);
        }
        scratch_.reset();
        small_.reset();
    }
    static constexpr int kBatch = 250;
    static std::unique_ptr<servertest::Scratch> scratch_;
    static std::unique_ptr<servertest::Scratch> small_;

    // The sessions of this test's sign-ins, and how many of them wait for a lock.
    int sessions(const char* where = "true") const {
        return std::stoi(
            watcher.scalar(std::string("SELECT count(*) FROM pg_stat_activity WHERE application_name = '") +
                           kApplication + "' AND " + where));
    }
    // Until `done` holds or five seconds passed.
    template <class Done>
    bool eventually(Done done) const {
        for (int i = 0; i < 500; ++i) {
            if (done()) return true;
            std::this_thread::sleep_for(10ms);
        }
        return done();
    }

    servertest::OtherUser watcher{servertest::Server::PostgreSQL, true};
};

std::unique_ptr<servertest::Scratch> PgCatalogBeside::scratch_;
std::unique_ptr<servertest::Scratch> PgCatalogBeside::small_;

// Signed in through `proxy`, which counts connections and round trips.
std::shared_ptr<dbclient::DbDatabase> signInThrough(const testsupport::TurnProxy& proxy,
                                                    const std::string& options = {}) {
    const auto& f = testsupport::pgFixture();
    int code = -1;
    return onAQuietLink(dbclient::postgres::open("postgresql://127.0.0.1:" + std::to_string(proxy.port()) +
                                                     "/" + f.dbname + "?application_name=" + kApplication +
                                                     options,
                                                 {f.user, f.password}, code));
}

TEST_F(PgCatalogBeside, ASmallSchemaIsReadOnOneSessionAndALargeOneOnTwo) {
    const auto& f = testsupport::pgFixture();
    testsupport::TurnProxy proxy(f.host, f.port, 0ms);
    const auto db = signInThrough(proxy);
    struct Case {
        const char* schema;
        long connections;  // made for the read
    };
    for (const Case& c : {Case{"kv_beside_small", 0}, Case{"kv_beside", 1}}) {
        SCOPED_TRACE(c.schema);
        proxy.resetTurns();
        const std::vector<std::string> lines = walked(*db, c.schema);
        EXPECT_EQ(proxy.connections(), c.connections);
        // The name, then the whole catalog in one round trip.
        if (c.connections == 0) {
            EXPECT_EQ(proxy.turns(), 2);
        }
        db->BeginTrans();
        proxy.resetTurns();
        EXPECT_EQ(walked(*db, c.schema), lines);
        EXPECT_EQ(proxy.connections(), 0) << "a second session inside the user's transaction";
        db->Rollback();
    }
}

TEST_F(PgCatalogBeside, ASecondSessionSlowToSignInHoldsUpNoReadOfTheFirst) {
    const auto& f = testsupport::pgFixture();
    testsupport::TurnProxy proxy(f.host, f.port, 0ms);
    // Waited for, the second session would hold the read up for a minute.
    const auto db = signInThrough(proxy, "&connect_timeout=60");
    proxy.holdNewConnections();
    proxy.resetTurns();
    auto read = std::async(std::launch::async, [&db] { return walked(*db, "kv_beside"); });
    const bool done = read.wait_for(30s) == std::future_status::ready;
    const long turns = proxy.turns();
    // The proxy takes the connection on a thread of its own, which a busy machine may run late.
    const bool asked = eventually([&] { return proxy.connections() == 1; });
    proxy.releaseNewConnections();
    ASSERT_TRUE(done) << "the read waited for the second session";
    EXPECT_TRUE(asked) << proxy.connections() << " second sessions asked for, not 1";
    // The name, the columns, and the rest after them: the first session waited for nothing else
    // (3 on a quiet machine; on a busy one the proxy may read a send in two pieces around an answer,
    // and count it twice).
    EXPECT_LE(turns, 4);
    EXPECT_EQ(read.get(), walked(*signIn(f.user, f.password), "kv_beside"));
    EXPECT_TRUE(eventually([&] { return sessions() == 1; }));
}

TEST_F(PgCatalogBeside, ReadsWhatOneSessionInATransactionReads) {
    const auto& f = testsupport::pgFixture();
    const auto db = signIn(f.user, f.password);
    const std::vector<std::string> beside = walked(*db, "kv_beside");
    db->BeginTrans();
    const std::vector<std::string> alone = walked(*db, "kv_beside");
    db->Rollback();
    EXPECT_EQ(beside, alone);
    // What the second session reads is there: views described, indexes, sequences, types, routines.
    const auto has = [&](const std::string& start, const std::string& part = {}) {
        return std::any_of(beside.begin(), beside.end(), [&](const std::string& line) {
            return line.starts_with(start) && line.find(part) != std::string::npos;
        });
    };
    EXPECT_TRUE(has("ObjectList/emp/Indexes = emp_ename (ename); emp_pkey PRIMARY KEY (empno)"));
    EXPECT_TRUE(has("ObjectList/emp/ForeignKeys = ", "REFERENCES kv_beside.dept(deptno)"));
    EXPECT_TRUE(has("ObjectList/emp/Comment = people"));
    EXPECT_TRUE(has("ObjectList/names/Definition = ", "FROM kv_beside.emp"));
    EXPECT_TRUE(has("ObjectList/ids/StartValue = 5"));
    EXPECT_TRUE(has("ObjectList/mood/Labels = calm, busy"));
    EXPECT_TRUE(has("ObjectList/twice/ArgumentCount = 1"));
    EXPECT_EQ(sessions(), 1);
}

// Another session holds a lock on a view for the life of this: describing the view waits for it.
class LockedView {
  public:
    explicit LockedView(const std::string& view) {
        locker_.exec("BEGIN; LOCK TABLE " + view + " IN ACCESS EXCLUSIVE MODE");
    }
    ~LockedView() { locker_.exec("ROLLBACK"); }
    LockedView(const LockedView&) = delete;
    LockedView& operator=(const LockedView&) = delete;

  private:
    servertest::OtherUser locker_{servertest::Server::PostgreSQL};
};

// A read of the schema started while another session holds a lock on one of its views, which
// holds up the description of that view.
struct HeldUpRead {
    explicit HeldUpRead(dbclient::DbDatabase& db) {
        locked.emplace("kv_beside.names");
        read = std::async(std::launch::async, [&db] { return walked(db, "kv_beside"); });
    }
    std::future<std::vector<std::string>> read;
    // Let go of before the read is waited for, whatever fails.
    std::optional<LockedView> locked;
};

TEST_F(PgCatalogBeside, TheSecondSessionIsThereWhileItReadsAndGoneAfter) {
    const auto& f = testsupport::pgFixture();
    const auto db = signIn(f.user, f.password);
    HeldUpRead held(*db);
    const bool waited = eventually([&] { return sessions("wait_event_type = 'Lock'") == 1; });
    // The user's session is done with the columns; the second one waits for the lock.
    const int during = sessions();
    held.locked.reset();
    EXPECT_TRUE(waited);
    EXPECT_EQ(during, 2);
    ASSERT_EQ(held.read.wait_for(10s), std::future_status::ready);
    const std::vector<std::string> lines = held.read.get();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ObjectList/names/IsUpdatable = True"), lines.end());
    EXPECT_TRUE(eventually([&] { return sessions() == 1; }));
}

TEST_F(PgCatalogBeside, CancellingTheSessionCancelsTheReadBesideIt) {
    const auto& f = testsupport::pgFixture();
    const auto db = signIn(f.user, f.password);
    HeldUpRead held(*db);
    const bool waited = eventually([&] { return sessions("wait_event_type = 'Lock'") == 1; });
    db->cancel();
    // Ended while the lock is still held, else once it is let go.
    const bool ended = held.read.wait_for(10s) == std::future_status::ready;
    held.locked.reset();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(ended) << "the read waited for the lock";
    try {
        held.read.get();
        ADD_FAILURE() << "the cancelled read went on";
    } catch (const Failure& failure) {
        EXPECT_NE(failure.message.find("canceling statement due to user request"), std::string::npos)
            << failure.message;
    }
    EXPECT_TRUE(eventually([&] { return sessions() == 1; }));
    // The session goes on, and reads the schema whole.
    db->clearCancel();
    EXPECT_EQ(walked(*db, "kv_beside"), walked(*signIn(f.user, f.password), "kv_beside"));
}

// A role allowed one session: the rest of the catalog is read on it, after the columns.
TEST_F(PgCatalogBeside, ARoleAllowedOneSessionIsReadOnIt) {
    const auto& f = testsupport::pgFixture();
    const std::string role = "kv_beside_one";
    // Left over from a run that stopped half way, it goes first.
    watcher.exec("DO $$ BEGIN IF EXISTS (SELECT FROM pg_roles WHERE rolname = '" + role +
                 "') THEN "
                 "EXECUTE 'REVOKE ALL ON DATABASE " +
                 f.dbname + " FROM " + role +
                 "'; "
                 "EXECUTE 'DROP ROLE " +
                 role +
                 "'; END IF; END $$;"
                 "CREATE ROLE " +
                 role +
                 " LOGIN PASSWORD 'one-session-only' CONNECTION LIMIT 1;"
                 "GRANT CONNECT ON DATABASE " +
                 f.dbname + " TO " + role);
    scratch_->other().exec("GRANT USAGE ON SCHEMA kv_beside TO " + role +
                           ";"
                           "GRANT SELECT ON ALL TABLES IN SCHEMA kv_beside TO " +
                           role +
                           ";"
                           "GRANT SELECT, USAGE ON ALL SEQUENCES IN SCHEMA kv_beside TO " +
                           role);
    std::vector<std::string> one, two;
    {
        const auto db = signIn(role, "one-session-only");
        one = walked(*db, "kv_beside");
        EXPECT_EQ(sessions(), 1);
    }
    two = walked(*signIn(f.user, f.password), "kv_beside");
    EXPECT_EQ(one, two);
    scratch_->other().exec("REVOKE ALL ON ALL TABLES IN SCHEMA kv_beside FROM " + role +
                           ";"
                           "REVOKE ALL ON ALL SEQUENCES IN SCHEMA kv_beside FROM " +
                           role +
                           ";"
                           "REVOKE USAGE ON SCHEMA kv_beside FROM " +
                           role);
    watcher.exec("REVOKE CONNECT ON DATABASE " + f.dbname + " FROM " + role + "; DROP ROLE " + role);
}

}  // namespace
