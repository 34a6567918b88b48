// The prepared statement wrapper over a real SQLite file: values in and out whole,
// the right column read, failures thrown, and no statement left behind.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "dbclient/sqlite/sqlite_connect.h"
#include "dbclient/sqlite/sqlite_database.h"
#include "dbclient/sqlite/sqlite_statement.h"
#include "failure/failure.h"
#include "tests/support/temp_sqlite.h"

namespace {

using dbclient::Blob;
using dbclient::Null;
using dbclient::Value;
using dbclient::sqlite::SqliteDatabase;
using dbclient::sqlite::Statement;

// Each test gets a fresh file with two rows. The second row's n is NULL, which the CHECK lets
// through because a NULL result does not count as a violation.
class StatementTest : public ::testing::Test {
  protected:
    // A real file opened the way the program opens it, so the handle's settings are the program's.
    StatementTest()
        : file(
              "CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, n integer CHECK (n > 0));"
              "INSERT INTO t VALUES (1, 'one', 1), (2, 'two', NULL)"),
          db(std::dynamic_pointer_cast<SqliteDatabase>(
              dbclient::sqlite::open(file.path(), dbclient::DatabaseKind::SqlitePath))) {
        // The cast gives null if open() returned another kind of database. The tests dereference
        // db without looking again.
        EXPECT_NE(db, nullptr);
    }
    // The statement dies as soon as it is prepared, so a test can expect a throw from the
    // constructor alone.
    void prepare(std::string_view sql) const { const Statement statement(*db, sql); }
    // How many statements the connection still holds.
    int openStatements() const {
        int count = 0;
        // Passing null asks SQLite for the connection's first statement, and passing a statement
        // asks for the one after it. The walk covers whatever is prepared on this handle and not
        // yet finalized, whoever prepared it.
        for (sqlite3_stmt* s = sqlite3_next_stmt(db->handle(), nullptr); s;
             s = sqlite3_next_stmt(db->handle(), s))
            ++count;
        return count;
    }

    // Declared before db because db's initializer needs the path; members are destroyed in
    // reverse, so this reference to the database goes before the file.
    testsupport::TempSqlite file;
    std::shared_ptr<SqliteDatabase> db;
};

// What comes out is listed apart from what goes in because SQLite has no boolean type: true
// returns as the integer 1. The explicit length 6 keeps the text whole, as a string built from the
// bare literal would end at the NUL after "a".
TEST_F(StatementTest, EveryKindOfValueComesBackAsItWasBound) {
    const struct {
        const char* what;
        Value in;
        Value out;
        const char* storedAs;
    } cases[] = {
        {"null", Null{}, Null{}, "null"},
        {"zero", std::int64_t{0}, std::int64_t{0}, "integer"},
        {"the largest integer", std::numeric_limits<std::int64_t>::max(),
         std::numeric_limits<std::int64_t>::max(), "integer"},
        {"the smallest integer", std::numeric_limits<std::int64_t>::min(),
         std::numeric_limits<std::int64_t>::min(), "integer"},
        {"a real", 2.5, 2.5, "real"},
        {"a tiny real", 1e-300, 1e-300, "real"},
        {"text with a NUL and UTF-8", std::string("a\0b \xC3\xA9", 6), std::string("a\0b \xC3\xA9", 6),
         "text"},
        {"empty text", std::string(), std::string(), "text"},
        {"bytes with NULs", Blob{{0, 1, 0, 255}}, Blob{{0, 1, 0, 255}}, "blob"},
        {"no bytes are not NULL", Blob{}, Blob{}, "blob"},
        {"true", true, std::int64_t{1}, "integer"},
        {"false", false, std::int64_t{0}, "integer"},
    };
    // One bind fills all the places where ?1 stands, so typeof() reports on the very value that
    // column 0 returns.
    Statement statement(*db, "SELECT ?1, typeof(?1), length(?1)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        statement.bind(1, c.in);
        ASSERT_TRUE(statement.step());
        EXPECT_EQ(statement.column(0), c.out);
        EXPECT_EQ(statement.columnText(1), c.storedAs);
        // True for the first case alone: empty text and an empty blob must not turn into NULL on
        // the way.
        EXPECT_EQ(statement.columnIsNull(0), c.out == Value(Null{}));
        EXPECT_FALSE(statement.step());
        // SQLite refuses to bind to a statement that has been stepped and not reset, so the next
        // case depends on this call.
        statement.reset();
    }
}

TEST_F(StatementTest, TextIsBoundAndReadByItsLengthNotToANul) {
    const std::string_view whole = "onetwothree";
    Statement statement(*db, "SELECT ?1, ?2, length(?2)");
    // The view "two" is followed in memory by "three" with no NUL between them; binding up to a
    // NUL would store "twothree".
    statement.bindText(1, whole.substr(3, 3)).bindText(2, std::string_view("x\0y", 3));
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.columnText(0), "two");
    EXPECT_EQ(statement.columnView(1), std::string_view("x\0y", 3));
    EXPECT_EQ(statement.columnInt(2), 1) << "SQLite's length() of text stops at a NUL";
}

TEST_F(StatementTest, ColumnsAreReadByTheirOwnIndex) {
    Statement statement(*db, "SELECT id, name, n, n + 1 AS more FROM t ORDER BY id");
    ASSERT_EQ(statement.columnCount(), 4);
    EXPECT_EQ(statement.columnName(1), "name");
    EXPECT_EQ(statement.columnName(3), "more");
    EXPECT_EQ(statement.columnDeclaredType(1), "VARCHAR(20)");
    EXPECT_EQ(statement.columnDeclaredType(0), "INTEGER");
    EXPECT_EQ(statement.columnDeclaredType(3), "") << "an expression has no declared type";

    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.columnInt(0), 1);
    EXPECT_EQ(statement.columnText(1), "one");
    EXPECT_EQ(statement.column(3), Value(std::int64_t{2}));
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.columnInt(0), 2);
    EXPECT_EQ(statement.columnView(1), "two");
    // The text readers return an empty string for NULL, so columnIsNull() is what tells NULL from
    // empty text.
    EXPECT_TRUE(statement.columnIsNull(2));
    EXPECT_EQ(statement.columnText(2), "");
    EXPECT_EQ(statement.columnView(2), "");
    EXPECT_FALSE(statement.step());
}

TEST_F(StatementTest, ResetStartsOverWithoutTheBoundValues) {
    Statement statement(*db, "SELECT name FROM t WHERE id = ?1");
    statement.bind(1, std::int64_t{2});
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.columnText(0), "two");
    statement.reset();
    // SQLite's own sqlite3_reset() keeps bound values, so the wrapper's reset() has to clear them
    // as well. Were the 2 still bound, this step would find the row "two" again.
    EXPECT_FALSE(statement.step()) << "id = NULL matches no row";
    statement.reset();
    statement.bind(1, std::int64_t{1});
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.columnText(0), "one");
}

TEST_F(StatementTest, FailuresThrowAndLeaveTheStatementUsable) {
    // Three ways to fail: bad syntax, an unknown column, and a text with no statement in it.
    for (const char* sql : {"SELEKT 1", "SELECT nothere FROM t", ""}) {
        SCOPED_TRACE(sql);
        EXPECT_THROW(prepare(sql), Failure);
    }
    try {
        // SQLite reports success for a text of comments alone and hands back a null statement, so
        // the wrapper has to notice this itself.
        Statement statement(*db, "-- nothing but a comment");
        ADD_FAILURE() << "a statement from no SQL";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("holds no statement"), std::string::npos)
            << failure.what();
    }
    try {
        Statement statement(*db, "SELECT * FROM t WHERE id = ?1");
        // The SQL has a single parameter, so 1 is the only valid index and 3 is out of range.
        statement.bind(3, std::int64_t{1});
        ADD_FAILURE() << "bound a parameter the statement does not have";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("binding a value"), std::string::npos) << failure.what();
    }

    // A refused row is reported; the same statement then writes the next one.
    Statement insert(*db, "INSERT INTO t (id, name, n) VALUES (?1, ?2, ?3)");
    // The -1 breaks CHECK (n > 0). Binding accepts it, and the refusal comes when the statement is
    // stepped.
    insert.bind(1, std::int64_t{3}).bind(2, std::string("three")).bind(3, std::int64_t{-1});
    try {
        insert.step();
        ADD_FAILURE() << "a refused row reported as written";
    } catch (const Failure& failure) {
        EXPECT_NE(std::string(failure.what()).find("CHECK constraint"), std::string::npos) << failure.what();
    }
    // sqlite3_reset() returns the failed step's error once more, and reset() must not throw
    // because of it. The bindings are gone afterwards, so all three values are bound again.
    insert.reset();
    insert.bind(1, std::int64_t{3}).bind(2, std::string("three")).bind(3, std::int64_t{3});
    // False means finished without a row, which is how a successful INSERT ends; a failure would
    // throw.
    EXPECT_FALSE(insert.step());
    Statement count(*db, "SELECT count(*) FROM t");
    ASSERT_TRUE(count.step());
    // Two rows from the fixture plus the accepted one; the refused insert left nothing behind.
    EXPECT_EQ(count.columnInt(0), 3);
}

TEST_F(StatementTest, EveryStatementIsFinalizedWhenItGoes) {
    EXPECT_EQ(openStatements(), 0);
    {
        Statement one(*db, "SELECT 1");
        Statement two(*db, "SELECT name FROM t");
        // Leaves this statement in the middle of its rows while the other was never stepped, so
        // finalizing is checked in both states.
        ASSERT_TRUE(two.step());
        EXPECT_EQ(openStatements(), 2);
    }
    EXPECT_EQ(openStatements(), 0);
    // Nor does a failed prepare or a failed step leave one.
    EXPECT_THROW(prepare("SELECT FROM"), Failure);
    {
        // The id 1 is already taken, so the step throws on the primary key. The statement itself
        // was prepared, and its destructor must still finalize it when the block ends.
        Statement insert(*db, "INSERT INTO t (id, name) VALUES (1, 'again')");
        EXPECT_THROW(insert.step(), Failure);
    }
    EXPECT_EQ(openStatements(), 0);
}

}  // namespace
