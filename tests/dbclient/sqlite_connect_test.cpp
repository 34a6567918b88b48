// Opening SQLite databases in each form a user may type, and the demo database's first start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "dbclient/sqlite/sqlite_connect.h"
#include "dbclient/sqlite/sqlite_database.h"
#include "dbclient/sqlite/sqlite_statement.h"
#include "failure/failure.h"
#include "tests/support/temp_sqlite.h"

namespace {

namespace fs = std::filesystem;
using dbclient::DatabaseKind;
using dbclient::sqlite::SqliteDatabase;
using testing::HasSubstr;

// The cast turns a handle of another type into null instead of throwing, while a Failure from the
// open itself passes straight through to the test.
std::shared_ptr<SqliteDatabase> openAs(const std::string& name, DatabaseKind kind) {
    return std::dynamic_pointer_cast<SqliteDatabase>(dbclient::sqlite::open(name, kind));
}

// Returns a copy of the caught Failure so that a test can check number and message after the
// handler is left. If the open succeeds, it records a non-fatal failure and returns number 0 with
// an empty text, so the caller carries on and its check for 440 fails as well.
Failure openFailure(const std::string& name, DatabaseKind kind) {
    try {
        dbclient::sqlite::open(name, kind);
    } catch (const Failure& failure) {
        return failure;
    }
    ADD_FAILURE() << name << " opened";
    return Failure(0, "");
}

// Two rows, 'a' and 'b', are the starting point for the row counts that the tests below expect.
const char* kSmallSchema =
    "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT); INSERT INTO t (v) VALUES ('a'), ('b');";

TEST(SqliteConnect, OpensExistingFileByPathAndUri) {
    const testsupport::TempSqlite file(kSmallSchema);
    // Both spellings name the same file, so whatever one pass writes is still there for the next.
    for (const auto& [name, kind] : {std::pair{file.path(), DatabaseKind::SqlitePath},
                                     std::pair{"file:" + file.path(), DatabaseKind::SqliteUri}}) {
        const auto db = openAs(name, kind);
        ASSERT_TRUE(db) << name;
        EXPECT_EQ(db->displayName(), name);
        // Both sides are made canonical because the same file can be spelled differently, for
        // example through a symbolic link in the temporary folder.
        EXPECT_EQ(fs::canonical(db->filePath()), fs::canonical(file.path()));
        // No file name is given to TempSqlite above, so this expectation rests on its default one.
        EXPECT_EQ(db->fileBaseName(), "test");
        db->execute("INSERT INTO t (v) VALUES ('c')");
    }
    // The two rows of the schema plus one insert in each of the two passes make 4, which shows
    // that both connections could write to the real file.
    EXPECT_EQ(file.scalar("SELECT count(*) FROM t"), "4");
}

TEST(SqliteConnect, MissingFileFailsNamingItAndCreatesNothing) {
    const QTemporaryDir dir;
    // The folder exists and the file does not, so SQLite would be able to create it here; a plain
    // sqlite3_open would do just that.
    const std::string missing = dir.filePath("nothing-here.db").toStdString();
    struct Case {
        std::string name;
        DatabaseKind kind;
    };
    for (const Case& c :
         {Case{missing, DatabaseKind::SqlitePath}, Case{"file:" + missing, DatabaseKind::SqliteUri},
          Case{"file:" + missing + "?mode=rw", DatabaseKind::SqliteUri}}) {
        const Failure failure = openFailure(c.name, c.kind);
        EXPECT_EQ(failure.number, 440) << c.name;
        EXPECT_THAT(failure.message, HasSubstr(missing)) << c.name;
        // Checked inside the loop because a file made by one case would let the following cases
        // open it.
        EXPECT_FALSE(fs::exists(missing)) << c.name;
    }
    // A bare name other than the demo is never made either.
    const Failure bare = openFailure("no_such_db", DatabaseKind::SqliteBareName);
    EXPECT_EQ(bare.number, 440);
    EXPECT_THAT(bare.message, HasSubstr("no_such_db"));
    // This is where a bare name would end up: the name plus ".db" in the data folder, as the demo
    // database test below shows for "kolva".
    EXPECT_FALSE(fs::exists(dbclient::sqlite::dataFolder() + "/no_such_db.db"));
}

TEST(SqliteConnect, UriAsksForItsOwnMode) {
    const testsupport::TempSqlite file(kSmallSchema);
    const auto readOnly = openAs("file:" + file.path() + "?mode=ro", DatabaseKind::SqliteUri);
    // Reading works in this mode: t is a table and comes back with type code 1.
    EXPECT_EQ(readOnly->GetMetadata("t")->TypeCode(), 1);
    try {
        // The mode does not stop the open; the refusal comes from SQLite when the write is run.
        readOnly->execute("INSERT INTO t (v) VALUES ('x')");
        ADD_FAILURE() << "a read-only database took a write";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number, 440);
        EXPECT_THAT(failure.message, HasSubstr("attempt to write a readonly database"));
    }
    EXPECT_EQ(file.scalar("SELECT count(*) FROM t"), "2");

    // mode=rwc is the one way to make a new file, and only because the URI says so.
    const QTemporaryDir dir;
    const std::string fresh = dir.filePath("fresh.db").toStdString();
    // The mode is the second parameter of the query, so it has to be honoured wherever it stands.
    // The temporary connection lives until the end of the statement, long enough for the execute.
    openAs("file:" + fresh + "?cache=private&mode=rwc", DatabaseKind::SqliteUri)
        ->execute("CREATE TABLE n (x)");
    EXPECT_TRUE(fs::exists(fresh));

    // In-memory databases leave nothing on disk, under any spelling.
    for (const char* uri : {"file::memory:", "file:scratch?mode=memory&cache=shared"}) {
        const auto memory = openAs(uri, DatabaseKind::SqliteUri);
        memory->execute("CREATE TABLE m (x)");
        EXPECT_EQ(memory->GetMetadata("m")->TypeCode(), 1) << uri;
        // An in-memory database has no file, and that is reported as an empty path rather than a
        // failure.
        EXPECT_EQ(memory->filePath(), "") << uri;
    }
    // Both names are relative, so a URI mistaken for a plain file name would leave its file in the
    // working folder.
    EXPECT_FALSE(fs::exists("scratch"));
    EXPECT_FALSE(fs::exists(":memory:"));
}

TEST(SqliteConnect, FileThatIsNoDatabaseFailsAtConnect) {
    const QTemporaryDir dir;
    const std::string junk = dir.filePath("junk.db").toStdString();
    {
        std::ofstream out(junk, std::ios::binary);
        // The bytes begin 0, 138, 25, which is not SQLite's header text. The file must not be
        // empty, since SQLite takes an empty file for a new, empty database.
        for (int i = 0; i < 4096; ++i) out.put(static_cast<char>((i * 7919) % 251));
    }
    // A database whose header was overwritten.
    const testsupport::TempSqlite damaged(kSmallSchema, "damaged.db");
    {
        // Opening for both reading and writing keeps the old content. With out alone the stream
        // would cut the file to nothing, and only the 18 new bytes would remain.
        std::fstream out(damaged.path(), std::ios::binary | std::ios::in | std::ios::out);
        // The 18 bytes cover SQLite's 16-byte header text and the two bytes of page size after it;
        // the rest of the file stays as it was.
        out.write("this is not sqlite", 18);
    }
    // SQLite does not look at the content of a file until it first reads from it, so failing
    // already at connect takes a read during the open. The third path is a folder, which cannot be
    // opened as a database at all.
    for (const std::string& path : {junk, damaged.path(), dir.path().toStdString()}) {
        const Failure failure = openFailure(path, DatabaseKind::SqlitePath);
        EXPECT_EQ(failure.number, 440) << path;
        EXPECT_THAT(failure.message, HasSubstr(path)) << failure.message;
    }
    EXPECT_THAT(openFailure(junk, DatabaseKind::SqlitePath).message, HasSubstr("not a database"));
}

TEST(SqliteConnect, EnforcesForeignKeysAndReportsLocks) {
    const testsupport::TempSqlite file(
        "CREATE TABLE p (id INTEGER PRIMARY KEY); CREATE TABLE c (p INTEGER REFERENCES p (id));"
        "INSERT INTO p VALUES (1);");
    const auto db = openAs(file.path(), DatabaseKind::SqlitePath);
    db->execute("INSERT INTO c VALUES (1)");
    // SQLite normally leaves foreign keys unenforced unless the connection turns them on. Key 1
    // exists in p and key 2 does not, so only the first insert may go in.
    EXPECT_THROW(db->execute("INSERT INTO c VALUES (2)"), Failure);
    EXPECT_EQ(file.scalar("SELECT count(*) FROM c"), "1");

    // Another program holds the write lock: our write waits out the busy timeout, then says why.
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(file.path().c_str(), &raw), SQLITE_OK);
    // Hands the raw handle to an owner at once, so the second connection is closed even when a
    // later ASSERT leaves the test early.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> other(raw, &sqlite3_close_v2);
    // EXCLUSIVE takes the lock immediately; a plain BEGIN would take none until the first
    // statement that needs it.
    ASSERT_EQ(sqlite3_exec(raw, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    try {
        db->execute("INSERT INTO p VALUES (2)");
        ADD_FAILURE() << "wrote through an exclusive lock";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number, 440);
        EXPECT_THAT(failure.message, HasSubstr("database is locked"));
    }
    ASSERT_EQ(sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    // The same insert that failed now succeeds on the same connection, so a lock failure does not
    // spoil it for later use.
    db->execute("INSERT INTO p VALUES (2)");
    EXPECT_EQ(file.scalar("SELECT count(*) FROM p"), "2");
}

TEST(SqliteConnect, TransactionsCommitAndRollBack) {
    const testsupport::TempSqlite file(kSmallSchema);
    const auto db = openAs(file.path(), DatabaseKind::SqlitePath);
    db->BeginTrans();
    db->execute("DELETE FROM t");
    db->Rollback();
    // The DELETE had removed both rows, so a count of 2 can only come from the rollback.
    EXPECT_EQ(file.scalar("SELECT count(*) FROM t"), "2");

    // SQLite refuses a BEGIN inside an open transaction, so this second start also proves that
    // Rollback ended the first.
    db->BeginTrans();
    db->execute("DELETE FROM t WHERE v = 'a'");
    db->CommitTrans();
    EXPECT_EQ(file.scalar("SELECT group_concat(v) FROM t"), "b");
}

TEST(SqliteConnect, QuotedIdentifiersNameTheRealTable) {
    // The real name of the table contains quotes, a semicolon and a DROP of the second table, t.
    // Badly quoted, its tail could run as a statement of its own.
    const testsupport::TempSqlite file(
        "CREATE TABLE \"odd \"\"name\"\"; drop table t\" (x); INSERT INTO \"odd \"\"name\"\"; drop table t\" "
        "VALUES (7);"
        "CREATE TABLE t (x);");
    const auto db = openAs(file.path(), DatabaseKind::SqlitePath);
    EXPECT_EQ(db->quoteIdentifier("emp"), "\"emp\"");
    EXPECT_EQ(db->quoteIdentifier(""), "\"\"");
    const std::string odd = "odd \"name\"; drop table t";
    // Each inner quote is doubled and the whole is wrapped in one more pair, so "name" becomes
    // ""name"" inside the outer quotes.
    EXPECT_EQ(db->quoteIdentifier(odd), "\"odd \"\"name\"\"; drop table t\"");
    db->execute("UPDATE " + db->quoteIdentifier(odd) + " SET x = x + 1");
    EXPECT_EQ(file.scalar("SELECT x FROM \"odd \"\"name\"\"; drop table t\""), "8");
    // The UPDATE turned 7 into 8 in the oddly named table, and t is still there, so nothing in the
    // name was run as SQL.
    EXPECT_EQ(file.scalar("SELECT count(*) FROM sqlite_schema WHERE name = 't'"), "1");
}

TEST(SqliteConnect, DemoDatabaseIsMadeOnceInTheDataFolder) {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    ASSERT_TRUE(xdg && *xdg) << "the test main points XDG_DATA_HOME at a temporary folder";
    const fs::path folder = fs::path(xdg) / "kestrivane";
    EXPECT_EQ(dbclient::sqlite::dataFolder(), folder.string());
    const fs::path demo = folder / "kolva.db";
    // An earlier test in the same program may already have made the demo file. Removing a file
    // that is not there is no error, so this holds for either order of tests.
    fs::remove(demo);

    {
        // The inner scope releases the first connection before the second open, so the new row can
        // reach it only through the file.
        const auto db = openAs("kolva", DatabaseKind::SqliteBareName);
        EXPECT_EQ(fs::canonical(db->filePath()), fs::canonical(demo));
        db->execute("INSERT INTO dept (deptno, dname) VALUES (99, 'TEST')");
    }
    // The second start finds the file and leaves the user's change alone.
    const auto again = openAs("kolva", DatabaseKind::SqliteBareName);
    dbclient::sqlite::Statement count(*again, "SELECT count(*) FROM dept WHERE deptno = 99");
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.columnInt(0), 1);

    // Nothing half-made stays behind.
    for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find(".part"), std::string::npos) << entry.path();
}

TEST(SqliteConnect, SetDataFolderMovesBareNames) {
    const QTemporaryDir dir;
    // This only builds a path; the folder does not exist yet, so the open has to make it as well
    // as the database.
    const std::string folder = dir.filePath("elsewhere").toStdString();
    dbclient::sqlite::setDataFolder(folder);
    const auto db = openAs("kolva", DatabaseKind::SqliteBareName);
    // The folder setting is shared by the whole program, so it is put back straight after the
    // open, before the checks. The open database keeps its path in the other folder.
    dbclient::sqlite::setDataFolder({});
    EXPECT_TRUE(fs::exists(folder + "/kolva.db"));
    EXPECT_EQ(fs::canonical(db->filePath()), fs::canonical(folder + "/kolva.db"));
}

TEST(SqliteStatement, BindsAndReadsEveryKindOfValue) {
    using dbclient::Blob;
    using dbclient::Null;
    using dbclient::Value;
    const testsupport::TempSqlite file("CREATE TABLE v (x);");
    const auto db = openAs(file.path(), DatabaseKind::SqlitePath);
    // Pairs of the value written and the value expected back. They differ for true, which returns
    // as 1 because SQLite has no boolean storage. The smallest integer is written as a subtraction
    // since its digits alone do not fit a signed literal, and "a\0b" needs its length of 3 or it
    // would end at the zero byte.
    const std::vector<std::pair<Value, Value>> cases = {
        {Null{}, Null{}},
        {std::int64_t{-9223372036854775807LL - 1}, std::int64_t{-9223372036854775807LL - 1}},
        {2.5, 2.5},
        {std::string("Łukasz \"O'Brien\"; --"), std::string("Łukasz \"O'Brien\"; --")},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {Blob{{0, 1, 255}}, Blob{{0, 1, 255}}},
        // An empty blob stays a blob, not NULL.
        {Blob{}, Blob{}},
        {true, std::int64_t{1}},
    };
    dbclient::sqlite::Statement insert(*db, "INSERT INTO v (x) VALUES (?1)");
    for (const auto& [written, read] : cases) {
        // One prepared statement serves all rows. SQLite rejects new bindings on a statement that
        // has been stepped and not reset, so the reset comes before the bind.
        insert.reset();
        insert.bind(1, written);
        // An INSERT yields no row, which step reports as false; true means that a row is ready to
        // read.
        EXPECT_FALSE(insert.step());
    }
    // Rowid order is insertion order here, so the rows line up with the list of cases.
    dbclient::sqlite::Statement select(*db, "SELECT x FROM v ORDER BY rowid");
    for (const auto& [written, read] : cases) {
        ASSERT_TRUE(select.step());
        EXPECT_EQ(select.column(0), read) << dbclient::toText(written);
    }
    EXPECT_FALSE(select.step());

    // A failing statement throws the component's failure and can run again afterwards.
    dbclient::sqlite::Statement overflow(*db, "SELECT abs(?1)");
    // The smallest 64-bit integer has no positive counterpart, so abs() fails in step, after a
    // successful prepare and bind.
    overflow.bind(1, std::int64_t{-9223372036854775807LL - 1});
    try {
        overflow.step();
        ADD_FAILURE() << "abs() of the smallest integer";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number, 440);
        EXPECT_THAT(failure.message, HasSubstr("integer overflow"));
    }
    overflow.reset();
    overflow.bind(1, std::int64_t{-5});
    ASSERT_TRUE(overflow.step());
    EXPECT_EQ(overflow.columnInt(0), 5);
    // A syntax error shows up in the constructor, before any step.
    EXPECT_THROW(dbclient::sqlite::Statement(*db, "SELEC 1"), Failure);
}

}  // namespace
