// The same cases on all three backends: a table made the same way in SQLite, PostgreSQL and
// MariaDB, described, paged, written back and guarded the same way through the session.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "dbclient/db_session.h"
#include "failure/failure.h"
#include "tests/dbclient/mariadb_test_support.h"
#include "tests/dbclient/pg_test_support.h"
#include "tests/support/mariadb_fixture.h"
#include "tests/support/pg_fixture.h"
#include "tests/support/temp_sqlite.h"

using dbclient::RecordSet;
using dbclient::Value;

namespace {

// Runs one set of tests against three backends, each giving the session a name and sign-in, plus a
// second user with SQL of its own. The fixture rebuilds a table of 300 rows through that user
// before each test and drops it afterwards, so tests may change rows freely. Edits go through the
// session's record set and are then checked through the other user, not through the object that
// made them. This text is what a write must report when its row has changed underneath it.
constexpr const char* kChanged =
    "the row was changed or removed by someone else since it was read; nothing was written";

// One backend: how the session reaches it, and another user of the same database.
struct Backend {
    std::string databaseName;
    std::string connectString;
    std::function<void(const std::string&)> exec;
    std::function<std::string(const std::string&)> scalar;
    // Type-erased so that one struct can own a temporary file or either kind of OtherUser; a
    // shared_ptr<void> still runs the right destructor.
    std::shared_ptr<void> keepAlive;
};

using BackendMaker = Backend (*)();

Backend sqliteBackend() {
    // Shared because both closures and keepAlive outlive this function; the file object lasts
    // until the last of them is gone.
    auto file = std::make_shared<testsupport::TempSqlite>("", "shared.db");
    return {file->path(), "", [file](const std::string& sql) { file->exec(sql); },
            [file](const std::string& sql) { return file->scalar(sql); }, file};
}

Backend postgresBackend() {
    const auto& f = testsupport::pgFixture();
    auto other = std::make_shared<pgtest::OtherUser>();
    return {f.uri(), f.user + "/" + f.password, [other](const std::string& sql) { other->exec(sql); },
            [other](const std::string& sql) { return other->scalar(sql); }, other};
}

Backend mariadbBackend() {
    const auto& f = testsupport::mariadbFixture();
    auto other = std::make_shared<mariadbtest::OtherUser>();
    return {f.uri(), f.user + "/" + f.password, [other](const std::string& sql) { other->exec(sql); },
            [other](const std::string& sql) { return other->scalar(sql); }, other};
}

class EveryBackend : public testing::TestWithParam<std::pair<const char*, BackendMaker>> {
  protected:
    void SetUp() override {
        backend = GetParam().second();
        // A run that was cut short can leave the table behind, and CREATE TABLE would then fail.
        backend.exec("DROP TABLE IF EXISTS kv_shared");
        std::string rows;
        // One INSERT carries all rows. For i = 8 it adds (8, 'row 8', 1), since 8 % 7 is 1; only
        // the first row goes without a leading comma.
        for (int i = 1; i <= 300; ++i)
            rows += (i > 1 ? ", (" : "(") + std::to_string(i) + ", 'row " + std::to_string(i) + "', " +
                    std::to_string(i % 7) + ")";
        backend.exec(
            "CREATE TABLE kv_shared (id INTEGER PRIMARY KEY, label VARCHAR(20) NOT NULL, n INTEGER)");
        backend.exec("INSERT INTO kv_shared (id, label, n) VALUES " + rows);
        session = dbclient::CreateObject("VexmarInProcServer.XVexSession");
        db = session->Connect(backend.databaseName, backend.connectString, 0);
    }
    void TearDown() override {
        // The record set and the database go before the DROP, because an open read or transaction
        // of the session could hold a lock that makes the DROP wait or fail.
        rs.reset();
        db.reset();
        backend.exec("DROP TABLE IF EXISTS kv_shared");
    }

    std::shared_ptr<RecordSet> openShared() {
        return db->OpenRecordSet("select * from " + db->quoteIdentifier("kv_shared"), 0);
    }
    // Both indexes count from 0, so row 299 is the one with id 300.
    std::string cell(std::int64_t row, int column) {
        return dbclient::toText(rs->row(row).at(static_cast<std::size_t>(column)));
    }
    // Catches Failure only; an exception of another type leaves the helper and fails the test by
    // itself.
    static void expectFailure(const std::function<void()>& action, const std::string& text) {
        try {
            action();
            ADD_FAILURE() << "no failure; expected: " << text;
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number, 440);
            EXPECT_THAT(failure.message, testing::HasSubstr(text));
        }
    }

    // Members are destroyed in reverse order, so the backend, declared first, outlives the session
    // objects that use its database.
    Backend backend;
    std::shared_ptr<dbclient::DbSession> session;
    std::shared_ptr<dbclient::DbDatabase> db;
    std::shared_ptr<RecordSet> rs;
};

}  // namespace

TEST_P(EveryBackend, DescribesTheTableAndRefusesAnUnknownName) {
    const auto table = db->GetMetadata("kv_shared");
    EXPECT_EQ(table->TypeCode(), dbclient::type_code::kTable);
    EXPECT_EQ(table->objectName(), "kv_shared");
    EXPECT_EQ(pgtest::textOf(*table, "ColumnCount"), "3");
    EXPECT_EQ(pgtest::textOf(*table, "PrimaryKey"), "id");
    const auto columns = pgtest::child(*table, "ColumnList");
    EXPECT_THAT(pgtest::attributeNames(*columns), testing::ElementsAre("id", "label", "n"));
    EXPECT_EQ(pgtest::textOf(*pgtest::child(*columns, "id"), "IsPrimaryKey"), "True");
    EXPECT_EQ(pgtest::textOf(*pgtest::child(*columns, "label"), "IsNullable"), "False");
    EXPECT_EQ(pgtest::textOf(*pgtest::child(*columns, "n"), "Position"), "3");

    // The code must still be 0 after the successful lookups, or the check after the throw would
    // prove nothing. It then stays set until it is reset.
    EXPECT_EQ(db->ServerErrorCode(), 0);
    EXPECT_THROW(db->GetMetadata("kv_no_such_table"), Failure);
    EXPECT_NE(db->ServerErrorCode(), 0);
    db->ResetServerError();
    EXPECT_EQ(db->ServerErrorCode(), 0);
}

TEST_P(EveryBackend, PagesWritesBackAndRefusesAChangeMadeMeanwhile) {
    rs = openShared();
    EXPECT_FALSE(rs->isReadOnly());
    // Fewer known rows than 300 just after opening shows that the table is read in parts;
    // countRows has to find the true total.
    EXPECT_LT(rs->knownRowCount(), 300);
    EXPECT_EQ(rs->countRows(), 300);
    EXPECT_EQ(cell(299, 1), "row 300");

    // Index 9 is the row with id 10, as ids start at 1.
    rs->setCurrentRecord(9);
    rs->setField(1, Value(std::string("edited")));
    rs->Update();
    EXPECT_EQ(backend.scalar("SELECT label FROM kv_shared WHERE id = 10"), "edited");

    // The edit holds the row as read; another user changes it before the write.
    rs->setCurrentRecord(10);
    rs->setField(1, Value(std::string("mine")));
    backend.exec("UPDATE kv_shared SET label = 'theirs' WHERE id = 11");
    expectFailure([&] { rs->Update(); }, kChanged);
    EXPECT_EQ(backend.scalar("SELECT label FROM kv_shared WHERE id = 11"), "theirs");

    // Rereads the table after the refused write. No row has been removed yet, so index 11 is still
    // id 12.
    rs->Refresh();
    rs->setCurrentRecord(11);
    rs->Delete();
    EXPECT_EQ(backend.scalar("SELECT COUNT(*) FROM kv_shared"), "299");
    EXPECT_EQ(backend.scalar("SELECT COUNT(*) FROM kv_shared WHERE id = 12"), "0");
}

TEST_P(EveryBackend, ADeleteInsideATransactionIsGoneOnRefreshAndBackAfterRollback) {
    rs = openShared();
    db->BeginTrans();
    rs->setCurrentRecord(0);
    rs->Delete();
    // The refresh must see the session's own uncommitted delete: 299 rows remain and the first is
    // now id 2. After the rollback, a second refresh must bring id 1 back.
    rs->Refresh();
    EXPECT_EQ(rs->countRows(), 299);
    EXPECT_EQ(cell(0, 0), "2");
    db->Rollback();
    rs->Refresh();
    EXPECT_EQ(rs->countRows(), 300);
    EXPECT_EQ(cell(0, 0), "1");

    db->BeginTrans();
    rs->setCurrentRecord(0);
    rs->setField(2, Value(std::int64_t{42}));
    rs->Update();
    db->CommitTrans();
    // Read by the other user, so it shows that the commit made the value visible outside the
    // session.
    EXPECT_EQ(backend.scalar("SELECT n FROM kv_shared WHERE id = 1"), "42");
}

// The labels become part of the test names, so they must be unique and hold only letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Backends, EveryBackend,
                         testing::Values(std::make_pair("SQLite", &sqliteBackend),
                                         std::make_pair("PostgreSQL", &postgresBackend),
                                         std::make_pair("MariaDB", &mariadbBackend)),
                         [](const auto& info) { return std::string(info.param.first); });
