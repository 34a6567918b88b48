// Record sets on the fixture server: paging, identities, writes guarded by the row version, and
// the user's transaction.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dbclient/paged_record_set.h"
#include "failure/failure.h"
#include "tests/dbclient/record_set_checks.h"
#include "tests/dbclient/server_test_support.h"

using dbclient::Blob;
using dbclient::Null;
using dbclient::RecordSet;
using dbclient::Value;
using namespace servertest;

namespace {

using dbtest::cell;
using dbtest::expectFailure;

// Tests pass this to expectFailure, which looks for it as a substring, so the complete sentence
// has to appear somewhere in the failure's message.
constexpr const char* kChanged =
    "the row was changed or removed by someone else since it was read; nothing was written";

class PgRecordSets : public testing::Test {
  protected:
    void SetUp() override {
        // Each table stands for one kind of identity: big and kinds have a single key column, pair
        // a key of two columns, loose no key and two equal rows, big_view no identity at all. Row
        // 2 of kinds is NULL in every column but its key.
        scratch.other().exec(
            "CREATE TABLE kv_rs.big (id int PRIMARY KEY, label text);"
            "INSERT INTO kv_rs.big SELECT g, 'row ' || g FROM generate_series(1, 2500) g;"
            "CREATE TABLE kv_rs.pair (a int, b text, v int CHECK (v >= 0), PRIMARY KEY (a, b));"
            "INSERT INTO kv_rs.pair VALUES (1, 'x', 10), (1, 'y', 11), (2, 'x', 20);"
            "CREATE TABLE kv_rs.loose (name text, n int);"
            "INSERT INTO kv_rs.loose VALUES ('one', 1), ('same', 2), ('same', 2), ('four', 4);"
            "CREATE TABLE kv_rs.kinds (id int PRIMARY KEY, i8 bigint, f float8, ok boolean, raw bytea,"
            " price numeric(9,2), day date, t text, n int CHECK (n <> 13));"
            "INSERT INTO kv_rs.kinds VALUES (1, 9007199254740993, 0.25, true, '\\x00ff41', 12.50, "
            "'2024-02-29', '', 1),"
            " (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL);"
            "CREATE VIEW kv_rs.big_view AS SELECT id, label FROM kv_rs.big WHERE id <= 10;"
            "CREATE TABLE kv_rs.\"Quote\"\"d; name\" (id int PRIMARY KEY, v text);"
            "INSERT INTO kv_rs.\"Quote\"\"d; name\" VALUES (1, 'q')");
    }

    servertest::Scratch scratch{Server::PostgreSQL, "kv_rs"};
    std::shared_ptr<dbclient::DbDatabase> db = openKolva(Server::PostgreSQL);
    const servertest::OtherUser& other = scratch.other();

    std::shared_ptr<RecordSet> open(const std::string& name) {
        return db->OpenRecordSet("select * from " + name, 0);
    }
};

}  // namespace

TEST_F(PgRecordSets, CompositeKeyAndCtidIdentitiesWriteExactlyTheRowRead) {
    const auto pair = open("kv_rs.pair");
    // Row 1 is (1, 'y', 11). It shares a = 1 with row 0, and rows 0 and 2 share b = 'x', so a
    // write that used half of the key could hit two rows. Only 11 may turn into 99.
    pair->setCurrentRecord(1);
    EXPECT_EQ(cell(*pair, 1, 1), "y");
    pair->setField(2, Value(std::int64_t{99}));
    pair->Update();
    EXPECT_EQ(other.scalar("SELECT string_agg(a || b || v, ',' ORDER BY a, b) FROM kv_rs.pair"),
              "1x10,1y99,2x20");
    // Editing a key column moves the row's identity with it.
    pair->setCurrentRecord(0);
    // Row 0 goes from (1, 'x') to (1, 'z'). After the Refresh the key order is (1, 'y'), (1, 'z'),
    // (2, 'x'), so the renamed row is now row 1, and deleting it leaves "1y99,2x20".
    pair->setField(1, Value(std::string("z")));
    pair->Update();
    pair->Refresh();
    EXPECT_EQ(cell(*pair, 1, 1), "z");
    pair->setCurrentRecord(1);
    pair->Delete();
    EXPECT_EQ(other.scalar("SELECT string_agg(a || b || v, ',' ORDER BY a, b) FROM kv_rs.pair"), "1y99,2x20");

    // No primary key: ctid tells the two equal rows apart.
    const auto loose = open("kv_rs.loose");
    EXPECT_FALSE(loose->isReadOnly());
    EXPECT_EQ(loose->countRows(), 4);
    // Row 2 is the second ('same', 2). A write matched on the values would turn both equal rows
    // into 3, while the expected text still holds one same2.
    loose->setCurrentRecord(2);
    EXPECT_EQ(cell(*loose, 2, 0), "same");
    loose->setField(1, Value(std::int64_t{3}));
    loose->Update();
    EXPECT_EQ(other.scalar("SELECT string_agg(name || n, ',' ORDER BY n, name) FROM kv_rs.loose"),
              "one1,same2,same3,four4");
    // PostgreSQL stores an updated row as a new version with a new ctid, so the rows are read
    // again before the delete relies on their identities.
    loose->Refresh();
    loose->setCurrentRecord(1);
    EXPECT_EQ(cell(*loose, 1, 0), "same");
    loose->Delete();
    EXPECT_EQ(other.scalar("SELECT count(*) FROM kv_rs.loose WHERE name = 'same'"), "1");
}

TEST_F(PgRecordSets, ValuesKeepTheirKindAndNullStaysApartFromEmptyText) {
    const auto rs = open("kv_rs.kinds");
    const auto& first = rs->row(0);
    // 9007199254740993 is 2^53 + 1, which a double cannot hold; it would come back as ...992.
    // Equality here shows that the bigint did not pass through floating point.
    EXPECT_EQ(first.at(1), Value(std::int64_t{9007199254740993}));
    EXPECT_EQ(first.at(2), Value(0.25));
    EXPECT_EQ(first.at(3), Value(true));
    EXPECT_EQ(first.at(4), Value(Blob{{0x00, 0xff, 0x41}}));
    // numeric and date values arrive as text, so the scale of 12.50 keeps its trailing zero.
    EXPECT_EQ(first.at(5), Value(std::string("12.50")));
    EXPECT_EQ(first.at(6), Value(std::string("2024-02-29")));
    EXPECT_EQ(first.at(7), Value(std::string("")));
    // Column 0 is the key and so never NULL; the check covers columns 1 to 8 and prints the number
    // of the one that fails.
    for (std::size_t c = 1; c < 9; ++c) EXPECT_TRUE(dbclient::isNull(rs->row(1).at(c))) << c;

    // NULL to values and back, every kind bound as a parameter.
    rs->setCurrentRecord(1);
    rs->setField(1, Value(std::int64_t{-5}));
    rs->setField(2, Value(1.5));
    rs->setField(3, Value(false));
    // The bytes are a zero, a single quote and a backslash, which would end or distort a value
    // pasted into the SQL text. The hex 00275c below shows that all three arrived.
    rs->setField(4, Value(Blob{{0x00, 0x27, 0x5c}}));
    rs->setField(5, Value(std::string("7.25")));
    rs->setField(6, Value(std::string("2000-01-01")));
    rs->setField(7, Value(std::string("")));
    rs->Update();
    // concat_ws leaves out NULL arguments, so a value that was lost would shorten the line instead
    // of showing as an empty part. The last part is t only if the text is empty and not NULL.
    EXPECT_EQ(other.scalar(
                  "SELECT concat_ws('|', i8, f, ok, encode(raw, 'hex'), price, day, t IS NOT NULL AND t = '')"
                  " FROM kv_rs.kinds WHERE id = 2"),
              "-5|1.5|f|00275c|7.25|2000-01-01|t");
    rs->setCurrentRecord(0);
    rs->setField(7, Value(Null{}));
    rs->setField(4, Value(Null{}));
    rs->Update();
    EXPECT_EQ(other.scalar("SELECT (t IS NULL AND raw IS NULL)::text FROM kv_rs.kinds WHERE id = 1"), "true");
}

// A row removed by someone else on a table identified by ctid (a primary key's case is in the
// backend suite).
TEST_F(PgRecordSets, ARowRemovedBySomeoneElseIsRefusedOnACtidTable) {
    // A row removed by someone else, on a table identified by ctid.
    const auto loose = open("kv_rs.loose");
    loose->setCurrentRecord(0);
    // The delete comes after the record set was opened and positioned, so the Update names a row
    // that has gone in the meantime. No row may end up with n = 100, neither another one nor a
    // newly inserted one.
    other.exec("DELETE FROM kv_rs.loose WHERE name = 'one'");
    loose->setField(1, Value(std::int64_t{100}));
    expectFailure([&] { loose->Update(); }, kChanged);
    EXPECT_EQ(other.scalar("SELECT count(*) FROM kv_rs.loose WHERE n = 100"), "0");
}

TEST_F(PgRecordSets, AFailedWriteInsideATransactionLeavesTheTransactionUsable) {
    const auto rs = open("kv_rs.kinds");
    db->BeginTrans();
    rs->setCurrentRecord(0);
    // After an error PostgreSQL refuses further commands in a transaction until it is rolled back,
    // wholly or to a savepoint. The later Update, Delete and CommitTrans can work only if the
    // failed write was undone on its own.
    rs->setField(8, Value(std::int64_t{13}));  // breaks the check constraint
    expectFailure([&] { rs->Update(); }, "violates check constraint");
    EXPECT_NE(db->ServerErrorCode(), 0);
    // A second kind of failure: setField takes text for an int column, and the server refuses it
    // when Update sends it.
    rs->setField(8, Value(std::string("not a number")));
    expectFailure([&] { rs->Update(); }, "invalid input syntax for type integer");
    // Corrected, the same transaction carries on and commits.
    rs->setField(8, Value(std::int64_t{14}));
    rs->Update();
    rs->setCurrentRecord(1);
    rs->Delete();
    // The other connection sees committed rows only, so it still reads n = 1 and finds row 2 here.
    // After CommitTrans the same query gives "1:14".
    EXPECT_EQ(other.scalar(
                  "SELECT string_agg(id || ':' || coalesce(n::text, '-'), ',' ORDER BY id) FROM kv_rs.kinds"),
              "1:1,2:-");
    db->CommitTrans();
    EXPECT_EQ(other.scalar(
                  "SELECT string_agg(id || ':' || coalesce(n::text, '-'), ',' ORDER BY id) FROM kv_rs.kinds"),
              "1:14");
    // Outside a transaction a failed write changes nothing either.
    rs->Refresh();
    rs->setCurrentRecord(0);
    // Fields 7 and 8 go out in one Update. The bad n must hold back the good t as well, so t is
    // still the empty text afterwards.
    rs->setField(7, Value(std::string("kept?")));
    rs->setField(8, Value(std::int64_t{13}));
    expectFailure([&] { rs->Update(); }, "violates check constraint");
    EXPECT_EQ(other.scalar("SELECT t FROM kv_rs.kinds WHERE id = 1"), "");
}

TEST_F(PgRecordSets, PendingRowsInsertWithDefaults) {
    const auto rs = open("kv_rs.pair");
    rs->setPendingNewRows(1);
    // Stored rows take positions 0 to 2, so the first pending row is at position 3, which is
    // knownRowCount(). Its column v is never set and has no default, hence NULL.
    rs->setCurrentRecord(rs->knownRowCount());
    rs->setField(0, Value(std::int64_t{3}));
    rs->setField(1, Value(std::string("new")));
    rs->Update();
    EXPECT_EQ(rs->pendingNewRows(), 0);
    EXPECT_EQ(other.scalar("SELECT coalesce(v::text, '<null>') FROM kv_rs.pair WHERE a = 3 AND b = 'new'"),
              "<null>");
    rs->setPendingNewRows(1);
    rs->setCurrentRecord(rs->knownRowCount());
    // This row breaks two rules at once, the missing key columns and the check on v. The server's
    // message for either names pair, so the test does not depend on which is checked first. The
    // count of 4 is the three original rows and the one inserted above.
    rs->setField(2, Value(std::int64_t{-1}));
    expectFailure([&] { rs->Update(); }, "pair");
    EXPECT_EQ(other.scalar("SELECT count(*) FROM kv_rs.pair"), "4");
}

// Reading on through a record set without identity goes on where the last page ended: 5,000 rows
// read in pages run the view's rows once (each run of a row counts in the sequence), where pages by
// offset would run them once a page, to ever deeper offsets. Each row once is in the backend suite.
TEST_F(PgRecordSets, ADeepPageOfARecordSetWithoutIdentityDoesNotRunTheQueryFromTheStart) {
    other.exec(
        "CREATE SEQUENCE kv_rs.runs;"
        "CREATE VIEW kv_rs.counted AS SELECT g AS n, nextval('kv_rs.runs') AS run "
        "FROM generate_series(1, 5000) g");
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "inside a transaction" : "outside a transaction");
        if (inTransaction) db->BeginTrans();
        // A new sequence reports last_value 1 before its first use. The first pass therefore goes
        // from 1 to at most 5001, normally 5000, and the second starts from there. nextval is not
        // held back by a transaction, so the other connection sees the count even before
        // CommitTrans.
        const long long before = std::stoll(other.scalar("SELECT last_value FROM kv_rs.runs"));
        const auto rs = open("kv_rs.counted");
        for (std::int64_t row = 0; row < 5000; ++row) ASSERT_EQ(cell(*rs, row, 0), std::to_string(row + 1));
        EXPECT_LE(std::stoll(other.scalar("SELECT last_value FROM kv_rs.runs")) - before, 5000);
        if (inTransaction) db->CommitTrans();
    }
}

// A query's first page comes before the server has run it to its end: a row it would fail on
// further down is met only when the reading gets there, and leaves the connection as it was.
TEST_F(PgRecordSets, AQueryShowsItsFirstPageBeforeTheServerRunsItToItsEnd) {
    const auto rs = db->OpenRecordSet("select g, 1 / (3000 - g) AS q from generate_series(1, 5000) g", 0);
    EXPECT_EQ(cell(*rs, 0, 0), "1");
    EXPECT_EQ(cell(*rs, 199, 0), "200");
    expectFailure([&] { rs->row(3500); }, "division by zero");
    expectFailure([&] { rs->row(3500); }, "division by zero");
    // Nothing of the failed run is left open: the user's transaction begins and ends as usual,
    // and a write commits.
    const auto big = open("kv_rs.big");
    db->BeginTrans();
    big->setCurrentRecord(0);
    big->setField(1, Value(std::string("written")));
    big->Update();
    db->CommitTrans();
    EXPECT_EQ(other.scalar("SELECT label FROM kv_rs.big WHERE id = 1"), "written");
}

// A result opened outside the user's transaction reads one run of its query across the user's
// Begin, writes and Rollback; one opened inside sees the transaction's own rows, and after the
// transaction ends the rest of it is read from a new run, which no longer has them.
TEST_F(PgRecordSets, TheUsersCommitOrRollbackLeavesAnOpenQueryReadable) {
    const std::string sql = "select id, label from kv_rs.big order by id";
    const auto outside = db->OpenRecordSet(sql, 0);
    EXPECT_EQ(cell(*outside, 0, 0), "1");
    db->BeginTrans();
    db->Execute("INSERT INTO kv_rs.big VALUES (0, 'new'), (9999, 'new')");
    for (std::int64_t row = 0; row < 2500; ++row) ASSERT_EQ(cell(*outside, row, 0), std::to_string(row + 1));

    const auto inside = db->OpenRecordSet(sql, 0);
    EXPECT_EQ(cell(*inside, 0, 1), "new");
    db->Rollback();
    // Read after the Rollback, from a run without the two rows: the ids go on one further on.
    EXPECT_EQ(cell(*inside, 2499, 0), "2500");
    inside->Refresh();
    EXPECT_EQ(cell(*inside, 0, 1), "row 1");
    EXPECT_EQ(inside->countRows(), 2500);

    db->BeginTrans();
    const auto committed = db->OpenRecordSet("select g from generate_series(1, 10000) g", 0);
    EXPECT_EQ(cell(*committed, 0, 0), "1");
    db->CommitTrans();
    EXPECT_EQ(cell(*committed, 9999, 0), "10000");
    EXPECT_EQ(cell(*outside, 2499, 0), "2500");
}

TEST_F(PgRecordSets, ViewsOtherQueriesAndHostileTextAreReadOnlyOrRefused) {
    const auto view = open("kv_rs.big_view");
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(view->countRows(), 10);
    EXPECT_EQ(cell(*view, 9, 1), "row 10");
    view->setCurrentRecord(0);
    // A read-only set refuses already at setField, so no edit can pile up that could never be
    // written.
    expectFailure([&] { view->Delete(); }, "read-only");
    expectFailure([&] { view->setField(1, Value(std::string("x"))); }, "read-only");

    const auto query = db->OpenRecordSet("select id * 2 AS twice from kv_rs.big where id < 4 order by id", 0);
    EXPECT_TRUE(query->isReadOnly());
    EXPECT_EQ(query->countRows(), 3);
    EXPECT_EQ(cell(*query, 2, 0), "6");

    // Names are read as the server reads them; the quoted one with a quote and a semicolon works.
    const auto quoted = open("kv_rs.\"Quote\"\"d; name\"");
    EXPECT_FALSE(quoted->isReadOnly());
    EXPECT_EQ(cell(*quoted, 0, 1), "q");
    quoted->setCurrentRecord(0);
    // The doubled quote stands for one quote inside the name, so the same spelling must hold for
    // reading, for the write and for the check by the other connection. KV_RS.BIG below is
    // unquoted and folds to lower case.
    quoted->setField(1, Value(std::string("written")));
    quoted->Update();
    EXPECT_EQ(other.scalar("SELECT v FROM kv_rs.\"Quote\"\"d; name\""), "written");
    EXPECT_EQ(cell(*open("KV_RS.BIG"), 0, 1), "row 1");

    // The first two append a second statement, the third closes a bracket put around the query and
    // opens another after the delete, and the last is no query at all. Each must fail while
    // opening, and big must still have its 2500 rows.
    const char* hostile[] = {
        "select * from kv_rs.big; delete from kv_rs.big",
        "select * from kv_rs.big where true; delete from kv_rs.big",
        "select * from kv_rs.big) q; delete from kv_rs.big; select * from (select 1",
        "delete from kv_rs.big",
    };
    for (const char* sql : hostile) {
        SCOPED_TRACE(sql);
        try {
            db->OpenRecordSet(sql, 0);
            ADD_FAILURE() << "opened";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number, 440);
        }
    }
    expectFailure([&] { open("kv_rs.nosuch"); }, "there is no table or view");
    EXPECT_EQ(other.scalar("SELECT count(*) FROM kv_rs.big"), "2500");
}
