// SQLite record sets over real files: paging, identities, writes that must touch exactly the row
// that was read, values keeping their types, transactions, hostile names and hostile SQL.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dbclient/sqlite/sqlite_connect.h"
#include "dbclient/sqlite/sqlite_database.h"
#include "dbclient/sqlite/sqlite_record_set.h"
#include "failure/failure.h"
#include "tests/support/temp_sqlite.h"

namespace {

using dbclient::Blob;
using dbclient::Null;
using dbclient::Value;
using dbclient::sqlite::SelectedName;
using ::testing::HasSubstr;
using testsupport::TempSqlite;

// Opens SQLite files through the backend, changes them through record sets and then checks the
// file's contents with SQL of its own. connect gives the database object and openTable a record
// set over one quoted table name, while other queries go straight to openRecordSet. A write
// follows one order: choose the current record, set its fields, then call Update, or Delete
// without edits. failureOf turns an expected refusal into its message. After a refused Update the
// edits stay, so tests call Refresh before they move to another record.
std::shared_ptr<dbclient::sqlite::SqliteDatabase> connect(const TempSqlite& file) {
    auto db = std::dynamic_pointer_cast<dbclient::sqlite::SqliteDatabase>(
        dbclient::sqlite::open(file.path(), dbclient::DatabaseKind::SqlitePath));
    if (!db) throw std::runtime_error("not a SQLite database object");
    return db;
}

// Quoting keeps a name with quotes, dots or semicolons a single identifier, so the statement has
// the plain form that parseSimpleSelect recognises.
std::shared_ptr<dbclient::PagedRecordSet> openTable(
    const std::shared_ptr<dbclient::sqlite::SqliteDatabase>& db, const std::string& name,
    dbclient::PagingLimits limits = {}) {
    return dbclient::sqlite::openRecordSet(
        db, "select * from " + dbclient::sqlite::quoteSqliteIdentifier(name), limits);
}

Value text(const char* s) {
    return Value{std::string(s)};
}
Value integer(std::int64_t i) {
    return Value{i};
}

// Runs `write` and gives the failure's message; fails the test when nothing was thrown.
template <typename Write>
std::string failureOf(Write write) {
    // Only Failure is caught; any other exception leaves the function and fails the test by
    // itself.
    try {
        write();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number, 440);
        return failure.message;
    }
    // This records the failure without stopping, so the caller's own check still runs, on an empty
    // message.
    ADD_FAILURE() << "expected a failure";
    return {};
}

// Expected word for word, for updates and deletes alike, and whether the row was changed or is
// gone.
constexpr const char* kChanged =
    "the row was changed or removed by someone else since it was read; nothing was written";

// Names keep their case, and a doubled quote inside a quoted name becomes one. Dots and semicolons
// count as part of a name only within quotes, so "main"."a.b; c" is schema main and table a.b; c.
// Anything after the name except white space gives nullopt, even a lone semicolon.
TEST(SqliteSimpleSelect, RecognisesOnlyOneNameAfterSelectStarFrom) {
    struct Case {
        const char* sql;
        std::optional<SelectedName> expected;
    };
    const Case cases[] = {
        {"select * from emp", SelectedName{std::nullopt, "emp"}},
        {"SELECT  *\n FROM Emp  ", SelectedName{std::nullopt, "Emp"}},
        {"select * from main.emp", SelectedName{"main", "emp"}},
        {"select * from \"we\"\"ird\"", SelectedName{std::nullopt, "we\"ird"}},
        {"select * from \"main\".\"a.b; c\"", SelectedName{"main", "a.b; c"}},
        {"select * from \"Ünïcødé\"", SelectedName{std::nullopt, "Ünïcødé"}},
        {"select * from Ünïcødé", SelectedName{std::nullopt, "Ünïcødé"}},
        {"select * from emp; delete from emp", std::nullopt},
        {"select * from emp;", std::nullopt},
        {"select * from emp where 1=1", std::nullopt},
        {"select * from emp, dept", std::nullopt},
        {"select * from \"unterminated", std::nullopt},
        {"select * from a.b.c", std::nullopt},
        {"select * fromemp", std::nullopt},
        {"select id from emp", std::nullopt},
        {"select * from 1emp", std::nullopt},
        {"select * from emp -- comment", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(dbclient::sqlite::parseSimpleSelect(c.sql), c.expected) << c.sql;
}

// The insert makes 4,000 rows with rowids 1, 6, 11 and so on. Deleting every fourth leaves 3,000,
// and v is then renumbered to the count of rows with a smaller rowid, which is the position from
// 0. A position that is off by even one row therefore shows at once.
class SqlitePaging : public ::testing::Test {
  protected:
    // 3,000 rows whose rowids have gaps; v holds the row's position.
    SqlitePaging()
        : file_(
              "create table big(v integer, label text);"
              "with recursive n(i) as (select 0 union all select i + 1 from n where i < 3999) "
              "insert into big(rowid, v, label) select i * 5 + 1, i, 'row ' || i from n;"
              "delete from big where v % 4 = 3;"
              "update big set v = (select count(*) from big as b where b.rowid < big.rowid);") {}
    TempSqlite file_;
};

// Needs v as the first column of the query; std::get throws if the cell is not an integer.
std::int64_t positionIn(dbclient::RecordSet& set, std::int64_t row) {
    return std::get<std::int64_t>(set.row(row)[0]);
}

TEST_F(SqlitePaging, FirstLastAndMiddleRowsWithoutReadingTheRest) {
    auto set = openTable(connect(file_), "big", {100, 8, 64});
    EXPECT_EQ(set->knownRowCount(), 100);
    EXPECT_FALSE(set->rowCountExact());
    // Two fields and no more: the identity used for paging is not shown as a column.
    EXPECT_EQ(set->fields().size(), 2u);
    EXPECT_EQ(set->fields()[1].name, "label");
    EXPECT_EQ(positionIn(*set, 0), 0);
    EXPECT_EQ(set->countRows(), 3000);
    EXPECT_EQ(positionIn(*set, 2999), 2999);
    EXPECT_LE(set->cachedRows(), 200u);  // the first page and the last: nothing in between
    // The order mixes a far jump, steps to its neighbours and returns to the first pages, so rows
    // are reached from different sides.
    for (std::int64_t row : {1500, 1499, 1501, 2998, 777, 100, 99})
        EXPECT_EQ(positionIn(*set, row), row) << "row " << row;
    // Three of every four original rows remain, so position 1500 was number 1500 / 3 * 4 = 2000.
    EXPECT_EQ(set->row(1500)[1], text("row 2000"));  // label keeps the pre-delete number
}

// Rows are visited in steps of 40 over pages of 100, so the steps do not line up with the page
// edges. The exact count comes from fetchMore finding the end, without a call to countRows.
TEST_F(SqlitePaging, ReadingEveryRowKeepsTheCacheBounded) {
    auto set = openTable(connect(file_), "big", {100, 8, 64});
    std::size_t most = 0;
    std::int64_t row = 0;
    for (; row < set->knownRowCount() || set->fetchMore(); row += 40) {
        for (std::int64_t r = row; r < std::min(row + 40, set->knownRowCount()); ++r)
            ASSERT_EQ(positionIn(*set, r), r);
        most = std::max(most, set->cachedRows());
    }
    EXPECT_TRUE(set->rowCountExact());
    EXPECT_EQ(set->knownRowCount(), 3000);
    // Eight pages of 100 rows are the most that the limits allow.
    EXPECT_LE(most, 800u);
    EXPECT_LE(set->anchorCount(), 64u);
    // And back up again from the bottom.
    for (std::int64_t r = 2999; r >= 0; r -= 7) ASSERT_EQ(positionIn(*set, r), r);
    EXPECT_LE(set->cachedRows(), 800u);
}

// The filter keeps v from 1000 to 2999, which is 2,000 rows, in falling order: position p holds
// 2999 - p, so position 10 holds 2989.
TEST_F(SqlitePaging, AnyOtherQueryIsReadOnlyButStillPaged) {
    auto set = dbclient::sqlite::openRecordSet(
        connect(file_), "select v from big where v >= 1000 order by v desc", {100, 8, 64});
    EXPECT_TRUE(set->isReadOnly());
    EXPECT_EQ(positionIn(*set, 0), 2999);
    EXPECT_EQ(set->countRows(), 2000);
    EXPECT_EQ(positionIn(*set, 1999), 1000);
    EXPECT_EQ(positionIn(*set, 10), 2989);
    EXPECT_LE(set->cachedRows(), 800u);
    set->setCurrentRecord(3);
    EXPECT_EQ(failureOf([&] { set->Delete(); }),
              "the result of this query is read-only: it has no row identity");
}

// Each table has rows (a, b) = (1, 'one'), (2, 'two'), (3, 'three'), in identity order.
struct IdentityCase {
    // Also becomes the suffix of the test's name, for which GoogleTest accepts only letters,
    // digits and underscores.
    const char* title;
    const char* create;
    // Whether the table offers something that identifies a row; without it, every write must be
    // refused.
    bool writable;
};

class SqliteIdentity : public ::testing::TestWithParam<IdentityCase> {};

// Changes the second row and deletes the third, then checks the table itself, so a write that
// reached a different row would show in the result.
TEST_P(SqliteIdentity, WritesReachExactlyTheRowThatWasRead) {
    TempSqlite file(GetParam().create);
    auto set = openTable(connect(file), "t");
    ASSERT_EQ(set->countRows(), 3);
    ASSERT_EQ(set->isReadOnly(), !GetParam().writable);
    // Columns are found by name because their positions differ between the tables: b is at 1 in
    // the first, but at 2 or 4 in others.
    const auto column = [&](const char* name) {
        for (std::size_t i = 0; i < set->fields().size(); ++i)
            if (set->fields()[i].name == name) return static_cast<int>(i);
        throw std::runtime_error("no column");
    };
    EXPECT_EQ(set->row(1)[column("b")], text("two"));
    set->setCurrentRecord(1);
    if (!GetParam().writable) {
        EXPECT_EQ(failureOf([&] { set->Delete(); }), "\"t\" is read-only: it has no row identity");
        // Update is refused even though no field was edited.
        EXPECT_EQ(failureOf([&] { set->Update(); }), "\"t\" is read-only: it has no row identity");
        EXPECT_EQ(file.scalar("select count(*) from t"), "3");
        return;
    }
    set->setField(column("b"), text("TWO"));
    set->Update();
    set->setCurrentRecord(2);
    set->Delete();
    // The inner query sorts because group_concat by itself promises no order.
    EXPECT_EQ(file.scalar("select group_concat(a || '=' || b, ',') from (select a, b from t order by a)"),
              "1=one,2=TWO");
    set->Refresh();
    EXPECT_EQ(set->countRows(), 2);
    EXPECT_EQ(set->row(1)[column("b")], text("TWO"));
}

// In rowid_column the real rowids are 10, 20 and 30, while the column called rowid holds 3, 1 and
// 2, so a write through that name would miss the row. With all three aliases taken, an integer
// primary key still stands for the rowid; without one no name reaches it, and the table is
// read-only. A table without rowid is identified by its primary key (k, a), which also puts the
// rows inserted backwards into the order 1, 2, 3. A view has no rowid.
INSTANTIATE_TEST_SUITE_P(
    Tables, SqliteIdentity,
    ::testing::Values(
        IdentityCase{"rowid", "create table t(a, b); insert into t values (1,'one'),(2,'two'),(3,'three');",
                     true},
        // A column called rowid holding values that are not the rows' rowids.
        IdentityCase{"rowid_column",
                     "create table t(rowid integer, a, b);"
                     "insert into t(_rowid_, rowid, a, b) values (10, 3, 1,'one'),(20, 1, 2,'two'),(30, 2, "
                     "3,'three');",
                     true},
        IdentityCase{"all_aliases_shadowed_integer_key",
                     "create table t(rowid, oid, _rowid_, a integer primary key, b);"
                     "insert into t(rowid, oid, _rowid_, a, b) values "
                     "(9,9,9,1,'one'),(9,9,9,2,'two'),(9,9,9,3,'three');",
                     true},
        IdentityCase{"all_aliases_shadowed_no_key",
                     "create table t(rowid, oid, _rowid_, a, b);"
                     "insert into t values (9,9,9,1,'one'),(9,9,9,2,'two'),(9,9,9,3,'three');",
                     false},
        IdentityCase{"without_rowid",
                     "create table t(k text, a integer, b text, primary key (k, a)) without rowid;"
                     "insert into t values ('x', 3, 'three'), ('x', 2, 'two'), ('x', 1, 'one');",
                     true},
        IdentityCase{"view",
                     "create table base(a, b); insert into base values (1,'one'),(2,'two'),(3,'three');"
                     "create view t as select a, b from base order by a;",
                     false}),
    [](const auto& info) { return std::string(info.param.title); });

// GoogleTest builds a new fixture for each test, so each starts from these three rows. Fields are
// addressed by position: id 0, name 1, note 2, pay 3, photo 4, code 5.
class SqliteWrites : public ::testing::Test {
  protected:
    // The rows hold both NULL and empty text in note, and both NULL and an empty blob in photo, so
    // that mixing the two up is noticed.
    SqliteWrites()
        : file_(
              "create table emp(id integer primary key, name text not null, note text, pay real, photo blob,"
              " code text unique);"
              "insert into emp values (1, 'ann', null, 10.5, x'00ff10', 'a'), (2, 'bob', '', 20.25, null, "
              "'b'),"
              " (3, 'cy', 'x', null, x'', 'c');") {}
    TempSqlite file_;
};

TEST_F(SqliteWrites, ValuesKeepTheirTypesBothWays) {
    auto set = openTable(connect(file_), "emp");
    EXPECT_EQ(set->row(0)[2], Value{Null{}});
    EXPECT_EQ(set->row(1)[2], text(""));
    EXPECT_EQ(set->row(0)[3], Value{10.5});
    EXPECT_EQ(set->row(0)[4], (Value{Blob{{0x00, 0xff, 0x10}}}));
    EXPECT_EQ(set->row(2)[4], Value{Blob{}});
    EXPECT_EQ(set->row(0)[0], integer(1));

    set->setCurrentRecord(0);
    set->setField(2, text(""));                         // NULL becomes empty text, not NULL
    set->setField(4, Value{Blob{{0x01, 0x00, 0x02}}});  // bytes with a zero inside
    set->Update();
    set->setCurrentRecord(1);
    set->setField(2, Value{Null{}});  // and empty text becomes NULL
    // An integer put into a real column is converted by SQLite's column affinity, hence real7.0
    // below.
    set->setField(3, Value{std::int64_t{7}});
    set->Update();
    // The hex form shows all three bytes, so the zero in the middle did not cut the value short.
    EXPECT_EQ(file_.scalar("select typeof(note) || ',' || hex(photo) from emp where id = 1"), "text,010002");
    EXPECT_EQ(file_.scalar("select typeof(note) || ',' || typeof(pay) || pay from emp where id = 2"),
              "null,real7.0");
    // After the Refresh the values are read anew, so these checks do not rest on the edits still
    // in memory.
    set->Refresh();
    EXPECT_EQ(set->row(0)[2], text(""));
    EXPECT_EQ(set->row(1)[2], Value{Null{}});
}

TEST_F(SqliteWrites, AFullDiskIsSaidInTheUsersWordsAndNothingIsWritten) {
    const auto db = connect(file_);
    auto set = openTable(db, "emp");
    // The file may grow no more: as far as SQLite is concerned, the disk is full.
    db->execute("PRAGMA max_page_count = " + file_.scalar("PRAGMA page_count"));
    set->setCurrentRecord(0);
    // So long a text needs more pages than the file has, and the limit above forbids adding them.
    set->setField(2, text(std::string(200'000, 'x').c_str()));
    EXPECT_EQ(failureOf([&] { set->Update(); }),
              "cannot update the row: the disk is full; nothing was written");
    // Gives up the refused edit; otherwise moving to the new row would try to write it again.
    set->Refresh();
    set->setPendingNewRows(1);
    // knownRowCount leaves pending rows out, so this position, 3, is the pending row.
    set->setCurrentRecord(set->knownRowCount());
    // name may not be null, so it is filled in to leave the full disk as the only reason for the
    // failure.
    set->setField(1, text("zed"));
    set->setField(2, text(std::string(200'000, 'y').c_str()));
    EXPECT_EQ(failureOf([&] { set->Update(); }),
              "cannot insert the row: the disk is full; nothing was written");
    EXPECT_EQ(file_.scalar("select count(*) from emp where length(note) = 200000"), "0");
    EXPECT_EQ(file_.scalar("select count(*) from emp"), "3");
}

// The set reads its rows first, then the other change is made, and only then does the set write.
// The write must notice that the stored row no longer matches what was read, even where only a
// field it does not touch has changed.
TEST_F(SqliteWrites, ChangesByAnotherConnectionStopTheWriteAndNothingIsWritten) {
    struct Case {
        const char* title;
        const char* otherUser;
        bool deleting;  // else updating the name
        bool fails;
        const char* after;  // the rows afterwards
    };
    const Case cases[] = {
        {"name changed, update name", "update emp set name = 'zed' where id = 2", false, true,
         "1:ann,2:zed,3:cy"},
        {"row deleted, update", "delete from emp where id = 2", false, true, "1:ann,3:cy"},
        {"row deleted, delete", "delete from emp where id = 2", true, true, "1:ann,3:cy"},
        {"other field changed, delete", "update emp set note = 'n' where id = 2", true, true,
         "1:ann,2:bob,3:cy"},
        // Every field is checked, not only the edited one: their note is never written over.
        {"other field changed, update name", "update emp set note = 'n' where id = 2", false, true,
         "1:ann,2:bob,3:cy"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Each case changes its table, so each gets a file of its own.
        TempSqlite file(
            "create table emp(id integer primary key, name text, note text);"
            "insert into emp values (1, 'ann', null), (2, 'bob', ''), (3, 'cy', 'x');");
        auto set = openTable(connect(file), "emp");
        set->setCurrentRecord(1);
        if (!c.deleting) set->setField(1, text("BOB"));
        file.exec(c.otherUser);
        const auto write = [&] { c.deleting ? set->Delete() : set->Update(); };
        if (c.fails) {
            EXPECT_EQ(failureOf(write), kChanged);
            if (!c.deleting) {
                EXPECT_TRUE(set->isEdited(1, 1));  // the edit is kept for a retry
            }
        } else {
            write();
        }
        // Besides the message, the rows must be just as the other user left them, with neither BOB
        // nor a missing row added.
        EXPECT_EQ(
            file.scalar("select group_concat(id || ':' || name, ',') from (select * from emp order by id)"),
            c.after);
    }
}

// The row deleted at the start shows whether the transaction survives. If a refused write rolled
// all of it back, row 3 would return in the final check; if it ended the transaction, the later
// commit would have nothing to finish.
TEST_F(SqliteWrites, ConstraintViolationsFailAndLeaveTheTableAndTransactionAlone) {
    auto db = connect(file_);
    auto set = openTable(db, "emp");
    db->BeginTrans();
    set->setCurrentRecord(2);
    set->Delete();  // part of the user's transaction, which must survive the failures below
    set->setCurrentRecord(0);
    set->setField(1, Value{Null{}});  // name is NOT NULL
    EXPECT_THAT(failureOf([&] { set->Update(); }), HasSubstr("constraint failed"));
    // The refused null is still in the edit buffer, so name gets a valid value to leave the
    // duplicate code as the only violation.
    set->setField(1, text("ann2"));
    set->setField(5, text("b"));  // code is UNIQUE
    EXPECT_THAT(failureOf([&] { set->Update(); }), HasSubstr("constraint failed"));
    // The refused edits hold the record until a Refresh gives them up.
    EXPECT_THAT(failureOf([&] { set->setCurrentRecord(1); }), HasSubstr("constraint failed"));
    // Moving off an edited record writes it first; as that write failed, the current record did
    // not change.
    EXPECT_EQ(set->currentRecord(), 0);
    set->Refresh();
    set->setPendingNewRows(1);
    // Two stored rows remain after the delete, so the pending row is at position 2.
    set->setCurrentRecord(set->knownRowCount());
    set->setField(0, integer(1));  // a key that exists
    set->setField(1, text("dup"));
    EXPECT_THAT(failureOf([&] { set->Update(); }), HasSubstr("constraint failed"));
    db->CommitTrans();
    EXPECT_EQ(file_.scalar("select group_concat(id || ':' || name || ':' || code, ',') from emp"),
              "1:ann:a,2:bob:b");
}

// Fields that were not set are left out of the insert, so SQLite fills them: id becomes 4, one
// more than the largest key, and note becomes null.
TEST_F(SqliteWrites, PendingRowsAreInsertedWithTheirEditedFieldsOnly) {
    auto set = openTable(connect(file_), "emp");
    set->setPendingNewRows(2);
    // Before any edit, a pending row reads as null in its cells.
    EXPECT_TRUE(dbclient::isNull(set->row(3)[1]));
    set->setCurrentRecord(3);
    set->setField(1, text("dee"));
    set->setField(4, Value{Blob{{0x00}}});
    set->Update();
    EXPECT_EQ(file_.scalar("select name || ',' || typeof(note) || ',' || hex(photo) from emp where id = 4"),
              "dee,null,00");
    set->Refresh();
    EXPECT_EQ(set->countRows(), 4);
    EXPECT_EQ(set->row(3)[1], text("dee"));
    // Of the two pending rows one was inserted; the other outlives the Refresh.
    EXPECT_EQ(set->pendingNewRows(), 1);
}

TEST_F(SqliteWrites, TransactionsDecideWhatRefreshShows) {
    auto db = connect(file_);
    auto set = openTable(db, "emp");
    // Refreshes before reading, so the list shows what the database holds now and not what an
    // earlier page kept.
    const auto names = [&] {
        set->Refresh();
        std::string all;
        for (std::int64_t row = 0; row < set->countRows(); ++row)
            all += std::get<std::string>(set->row(row)[1]) + ",";
        return all;
    };
    db->BeginTrans();
    set->setCurrentRecord(1);
    set->Delete();
    EXPECT_EQ(names(), "ann,cy,");
    db->Rollback();
    EXPECT_EQ(names(), "ann,bob,cy,");
    db->BeginTrans();
    // The rollback brought bob back to position 1, so the same record is deleted again, this time
    // for good.
    set->setCurrentRecord(1);
    set->Delete();
    db->CommitTrans();
    EXPECT_EQ(names(), "ann,cy,");
    EXPECT_EQ(file_.scalar("select count(*) from emp"), "2");
}

// Table x stands beside the table under test. The name that reads as a drop statement would remove
// x if it were ever run as SQL, and the last check shows that x is still there.
TEST(SqliteHostileNames, TablesWithAnyNameOpenAndWriteBack) {
    const char* names[] = {"we\"ird", "semi;colon", "with space", "Ünïcødé", "drop table x; --", "a.b"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string q = dbclient::sqlite::quoteSqliteIdentifier(name);
        TempSqlite file("create table x(v); create table " + q + "(v); insert into " + q +
                        " values ('one'), ('two');");
        auto set = openTable(connect(file), name);
        // Being writable shows that the quoted name was recognised as a single table.
        ASSERT_FALSE(set->isReadOnly());
        EXPECT_EQ(set->row(1)[0], text("two"));
        set->setCurrentRecord(0);
        set->Delete();
        EXPECT_EQ(file.scalar("select group_concat(v) from " + q), "two");
        EXPECT_EQ(file.scalar("select count(*) from sqlite_schema where name = 'x'"), "1");
    }
}

// The first text holds two statements, so it is not a plain table select: it opens read-only and
// only its select runs. A statement that is no query is refused before it runs, and an unknown
// table is named in the message. The final count of 2 shows that neither delete took effect.
TEST(SqliteHostileSql, OnlyTheFirstStatementRunsAndOnlyAQuery) {
    TempSqlite file("create table emp(v); insert into emp values (1), (2);");
    auto db = connect(file);
    auto set = dbclient::sqlite::openRecordSet(db, "select * from emp; delete from emp");
    EXPECT_TRUE(set->isReadOnly());
    EXPECT_EQ(set->countRows(), 2);
    EXPECT_EQ(set->row(1)[0], integer(2));
    EXPECT_NE(
        failureOf([&] { dbclient::sqlite::openRecordSet(db, "delete from emp"); }).find("nothing was run"),
        std::string::npos);
    EXPECT_THAT(failureOf([&] { dbclient::sqlite::openRecordSet(db, "select * from nosuch"); }),
                HasSubstr("nosuch"));
    EXPECT_EQ(file.scalar("select count(*) from emp"), "2");
}

// SQLite looks for an unqualified name among the temporary tables before main, so plain emp finds
// the temp table and only a schema name reaches the other. Names match without regard to case,
// even when quoted.
TEST(SqliteSchemas, QualifiedAndTemporaryNamesResolveLikeSqlite) {
    TempSqlite file("create table emp(v); insert into emp values ('main');");
    auto db = connect(file);
    // A temporary table exists only for the connection that made it, so all three queries must use
    // this same db.
    db->execute("create temp table emp(v); insert into temp.emp values ('temp');");
    EXPECT_EQ(dbclient::sqlite::openRecordSet(db, "select * from emp")->row(0)[0], text("temp"));
    EXPECT_EQ(dbclient::sqlite::openRecordSet(db, "select * from main.EMP")->row(0)[0], text("main"));
    EXPECT_EQ(dbclient::sqlite::openRecordSet(db, "select * from \"MAIN\".\"emp\"")->row(0)[0], text("main"));
}

}  // namespace
