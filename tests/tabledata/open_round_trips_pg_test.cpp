// How many times the program waits for the PostgreSQL server while Table Data opens a table to its
// first screen, counted by a proxy at the protocol level, on a real main window whose connection
// lives on its worker thread; and that the rows shown are the table as it is now.
#include <gtest/gtest.h>

#include "tests/dbclient/server_test_support.h"
#include "tests/reliability/threaded_calls.h"
#include "tests/reliability/wait_watch.h"
#include "tests/support/proxy/turn_proxy.h"
#include "tests/support/server_fixture.h"
#include "tests/support/signed_in_window.h"

#include "grid/row_view_control.h"
#include "tabledata/row_commands.h"

namespace {

// A name that would end the statement and run one of its own if it were pasted into SQL.
constexpr const char* kHostile = "kv_trips.\"Odd\"\" name; drop table kv_trips.emp; --\"";

class OpenRoundTrips : public ::testing::Test {
  protected:
    void SetUp() override {
        scratch.other().exec(
            "CREATE TABLE kv_trips.emp (id integer PRIMARY KEY, name text);"
            "INSERT INTO kv_trips.emp VALUES (1, 'one'), (2, 'two'), (3, 'three');"
            "CREATE TABLE kv_trips.loose (name text, n integer);"
            "INSERT INTO kv_trips.loose VALUES ('first', 1);"
            "CREATE VIEW kv_trips.v AS SELECT id, name FROM kv_trips.emp WHERE id > 1;" +
            std::string("CREATE TABLE ") + kHostile + " (id integer PRIMARY KEY, v text);" + "INSERT INTO " +
            kHostile + " VALUES (7, 'odd')");
        const auto& f = testsupport::pgFixture();
        app.signIn("postgresql://127.0.0.1:" + std::to_string(proxy.port()) + "/" + f.dbname, "kv_trips",
                   f.user + "/" + f.password);
        ASSERT_TRUE(app.dialogs->messages().empty()) << app.dialogs->messages().front();
    }

    // Types `name` into Table Data's box; the round trips until the command returned.
    long open(const std::string& name) {
        proxy.resetTurns();
        app.type(name);
        return proxy.turns();
    }
    void expectNoFailure() {
        EXPECT_TRUE(app.dialogs->messages().empty()) << app.dialogs->messages().front();
        app.dialogs->clear();
    }

    servertest::Scratch scratch{servertest::Server::PostgreSQL, "kv_trips"};
    reliability::ThreadedCalls threaded;
    const testsupport::PgFixture& fixture = testsupport::pgFixture();
    testsupport::TurnProxy proxy{fixture.host, fixture.port, std::chrono::milliseconds(0)};
    testsupport::SignedInWindow app;
};

// A sort of the table just opened reads its first rows in one round trip, the table taken as the
// opening found it; once another session has changed the table, the read finds out and the sort
// shows the table as it is now.
TEST_F(OpenRoundTrips, SortingTheOpenTableAgainTakesOneRoundTripAndFollowsAChangedTable) {
    EXPECT_LE(open("kv_trips.emp"), 3);
    expectNoFailure();
    RowViewControl& rows = *tabledata::rowViewOf(*app.window);
    proxy.resetTurns();
    rows.setSort(dbclient::ColumnSort{1, false});
    EXPECT_EQ(proxy.turns(), 1);
    expectNoFailure();
    EXPECT_EQ(app.column(1), QStringList({"one", "three", "two"}));

    const struct {
        const char* change;
        QStringList headers;
        QStringList names;
    } changes[] = {
        {"ALTER TABLE kv_trips.emp ADD COLUMN extra text DEFAULT 'x'",
         {"id", "name", "extra"},
         {"two", "three", "one"}},
        {"DROP VIEW kv_trips.v; ALTER TABLE kv_trips.emp DROP COLUMN extra;"
         "ALTER TABLE kv_trips.emp ALTER COLUMN name TYPE varchar(20)",
         {"id", "name"},
         {"one", "three", "two"}},
    };
    bool descending = true;
    for (const auto& change : changes) {
        SCOPED_TRACE(change.change);
        scratch.other().exec(change.change);
        rows.setSort(dbclient::ColumnSort{1, descending});
        descending = !descending;
        expectNoFailure();
        EXPECT_EQ(app.headers(), change.headers);
        EXPECT_EQ(app.column(1), change.names);
    }
    // Written back to the table as it is now.
    ASSERT_TRUE(app.edit(0, 1, QStringLiteral("uno")));
    app.press(app.window->CMD_upd);
    expectNoFailure();
    EXPECT_EQ(scratch.other().scalar("SELECT name FROM kv_trips.emp WHERE id = 1"), "uno");
}

struct Case {
    const char* label;
    const char* name;
    bool inTransaction;
    QStringList headers;
    QStringList firstColumn;
};

class OpenRoundTripsOf : public OpenRoundTrips, public ::testing::WithParamInterface<Case> {};

TEST_P(OpenRoundTripsOf, ATableOpensToItsFirstScreenInThreeRoundTrips) {
    const Case& c = GetParam();
    if (c.inTransaction) {
        // Begin needs a record set bound to the data control (one without a cursor to close later).
        open("kv_trips.emp");
        app.press(app.window->CMD_Sub);
        expectNoFailure();
    }
    EXPECT_LE(open(c.name), 3);
    expectNoFailure();
    EXPECT_EQ(app.headers(), c.headers);
    EXPECT_EQ(app.column(0), c.firstColumn);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, OpenRoundTripsOf,
    ::testing::Values(Case{"Keyed", "kv_trips.emp", false, {"id", "name"}, {"1", "2", "3"}},
                      Case{"KeyedInATransaction", "kv_trips.emp", true, {"id", "name"}, {"1", "2", "3"}},
                      Case{"FoldedName", "KV_TRIPS.EMP", false, {"id", "name"}, {"1", "2", "3"}},
                      Case{"WithoutKey", "kv_trips.loose", false, {"name", "n"}, {"first"}},
                      Case{"WithoutKeyInATransaction", "kv_trips.loose", true, {"name", "n"}, {"first"}},
                      Case{"HostileName", kHostile, false, {"id", "v"}, {"7"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(OpenRoundTrips, ATableAlteredOrMadeAnewBetweenTwoOpensShowsItsNewShape) {
    EXPECT_LE(open("kv_trips.emp"), 3);
    expectNoFailure();
    ASSERT_EQ(app.column(1), QStringList({"one", "two", "three"}));

    struct Shape {
        const char* change;
        QStringList headers;
        int column;
        QStringList values;
    };
    const Shape shapes[] = {
        // A new column, and the key moved to the names, which sort apart from the ids.
        {"ALTER TABLE kv_trips.emp ADD COLUMN extra text DEFAULT 'x';"
         "ALTER TABLE kv_trips.emp DROP CONSTRAINT emp_pkey; ALTER TABLE kv_trips.emp ADD PRIMARY KEY (name)",
         {"id", "name", "extra"},
         1,
         {"one", "three", "two"}},
        {"DROP TABLE kv_trips.emp CASCADE;"
         "CREATE TABLE kv_trips.emp (code text PRIMARY KEY, amount numeric(8,2));"
         "INSERT INTO kv_trips.emp VALUES ('b', 2.50), ('a', 1.25)",
         {"code", "amount"},
         1,
         {"1.25", "2.50"}},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.change);
        scratch.other().exec(shape.change);
        EXPECT_LE(open("kv_trips.emp"), 3);
        expectNoFailure();
        EXPECT_EQ(app.headers(), shape.headers);
        EXPECT_EQ(app.column(shape.column), shape.values);
    }

    // Written back by the new key.
    ASSERT_TRUE(app.edit(1, 1, QStringLiteral("9.75")));
    app.press(app.window->CMD_upd);
    EXPECT_TRUE(app.dialogs->messages().empty()) << app.dialogs->messages().front();
    EXPECT_EQ(scratch.other().scalar("SELECT amount FROM kv_trips.emp WHERE code = 'b'"), "9.75");

    scratch.other().exec("DROP TABLE kv_trips.emp CASCADE");
    open("kv_trips.emp");
    EXPECT_EQ(app.dialogs->messages(),
              std::vector<std::string>({"no schema object named \"kv_trips.emp\" in kolva"}));
}

TEST_F(OpenRoundTrips, AViewOpensReadOnlyWithItsRows) {
    open("kv_trips.v");
    expectNoFailure();
    EXPECT_EQ(app.headers(), QStringList({"id", "name"}));
    EXPECT_EQ(app.column(1), QStringList({"two", "three"}));
    EXPECT_TRUE(app.window->VEXDC1->BoundRecordSet()->isReadOnly());
}

TEST_F(OpenRoundTrips, ATableTheUserMayReadOnlyInPartIsRefusedByTheServer) {
    scratch.other().exec(
        "REVOKE SELECT ON kv_trips.emp FROM kolva; GRANT SELECT (id) ON kv_trips.emp TO kolva");
    open("kv_trips.emp");
    EXPECT_EQ(
        app.dialogs->messages(),
        std::vector<std::string>({"cannot open the record set: ERROR:  permission denied for table emp"}));
}

// The first read of a table waits for a lock another session holds; Cancel ends the wait, and the
// user's transaction, with what it wrote, goes on to its commit.
TEST_F(OpenRoundTrips, AnOpeningHeldUpByALockIsCancelledAndTheTransactionGoesOn) {
    EXPECT_LE(open("kv_trips.loose"), 3);
    app.press(app.window->CMD_Sub);
    ASSERT_TRUE(app.edit(0, 0, QStringLiteral("written")));
    app.press(app.window->CMD_upd);
    expectNoFailure();
    const servertest::OtherUser locker{servertest::Server::PostgreSQL};
    locker.exec("BEGIN; LOCK TABLE kv_trips.emp IN ACCESS EXCLUSIVE MODE");
    {
        reliability::WaitWatch watch(reliability::WaitWatch::Press::CancelButton);
        open("kv_trips.emp");
        EXPECT_TRUE(watch.pressed());
        EXPECT_EQ(watch.texts(), QStringList({"Reading the rows of kv_trips.emp"}));
    }
    EXPECT_EQ(app.dialogs->messages(), std::vector<std::string>({"cancelled by the user"}));
    locker.exec("ROLLBACK");
    app.dialogs->clear();
    EXPECT_EQ(scratch.other().scalar("SELECT name FROM kv_trips.loose"), "first");
    app.press(app.window->Cmd_Cmt);
    expectNoFailure();
    EXPECT_EQ(scratch.other().scalar("SELECT name FROM kv_trips.loose"), "written");
}

}  // namespace
