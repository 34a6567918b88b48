// The behaviour the three backends share, one suite over SQLite, PostgreSQL and MariaDB: a table made
// the same way in each, described, paged, written back and guarded the same way through the
// session; transactions and the server error code.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "dbclient/db_session.h"
#include "dbclient/paged_record_set.h"
#include "dbclient/row_search.h"
#include "dbclient/threaded/waiter.h"
#include "failure/failure.h"
#include "tests/dbclient/blocking_waiter.h"
#include "tests/dbclient/record_set_checks.h"
#include "tests/dbclient/server_test_support.h"
#include "tests/support/server_fixture.h"
#include "tests/support/temp_sqlite.h"

using dbclient::RecordSet;
using dbclient::Value;

namespace {

using dbtest::expectFailure;

constexpr const char* kChanged =
    "the row was changed or removed by someone else since it was read; nothing was written";

// One backend: how the session reaches it, and another user of the same database.
struct Backend {
    std::string databaseName;
    std::string connectString;
    std::function<void(const std::string&)> exec;
    std::function<std::string(const std::string&)> scalar;
    std::shared_ptr<void> keepAlive;
    // Ends the session with this id from outside, as a server restart or an administrator does;
    // empty where there is no server.
    std::function<void(const std::string&)> endSession;
    std::string sessionIdSql;  // the session's own id, read through the backend
    // A COMMIT refused by a deferred foreign key; SQLite keeps the transaction open after it.
    bool defersForeignKeys = true;
    // The field types of kv_shared as the server names them.
    std::vector<std::string> sharedTypes{"INTEGER", "VARCHAR(20)", "INTEGER"};
    // The column types for a double and for bytes.
    std::string doubleType = "DOUBLE PRECISION";
    std::string bytesType = "BLOB";
    // A view over kv_numbers whose rows come in a new order on every run.
    std::string shuffledView = "SELECT n FROM kv_numbers ORDER BY random()";
    bool refusedCommitEndsTransaction = true;
    // A statement that fails inside the user's transaction ends it at the server (PostgreSQL aborts
    // it); the others fail the statement only.
    bool errorEndsTransaction = false;
    // A deadlock rolls back the whole transaction it picks (InnoDB), not only the write's savepoint.
    bool deadlockEndsTransaction = false;
    // A session of its own for another user, whose statements may wait for the program's locks on a
    // thread of their own; empty where there is no server. It waits longer than the program does
    // before it looks for a deadlock, so that the program's statement is the one that finds it.
    std::function<std::function<void(const std::string&)>()> anotherSession;
    // How many statements of the other session are held up by a lock now.
    std::function<int()> lockWaits;
    // Connected through a worker thread, as the program connects.
    bool threaded = false;
    // Other clients of a pooler in front of the server, if there is one.
    std::shared_ptr<void> crowd;
};

using BackendMaker = Backend (*)();

template <typename OtherUser>
Backend serverBackend(std::string uri, std::string connectString, std::shared_ptr<OtherUser> other) {
    Backend b;
    b.databaseName = std::move(uri);
    b.connectString = std::move(connectString);
    b.exec = [other](const std::string& sql) { other->exec(sql); };
    b.scalar = [other](const std::string& sql) { return other->scalar(sql); };
    b.keepAlive = other;
    return b;
}

Backend sqliteBackend() {
    auto file = std::make_shared<testsupport::TempSqlite>("", "shared.db");
    Backend b;
    b.databaseName = file->path();
    b.exec = [file](const std::string& sql) { file->exec(sql); };
    b.scalar = [file](const std::string& sql) { return file->scalar(sql); };
    b.keepAlive = file;
    b.refusedCommitEndsTransaction = false;
    return b;
}

Backend postgresBackend() {
    const auto& f = testsupport::pgFixture();
    auto other = std::make_shared<servertest::OtherUser>(servertest::Server::PostgreSQL);
    auto superuser = std::make_shared<servertest::OtherUser>(servertest::Server::PostgreSQL, true);
    Backend b = serverBackend(f.uri(), f.user + "/" + f.password, other);
    // Without a timeout the call only signals the session, which may still answer the next
    // statement; with one it returns once the session is gone (false if not within 30 s).
    b.endSession = [superuser](const std::string& id) {
        ASSERT_EQ(superuser->scalar("SELECT pg_terminate_backend(" + id + ", 30000)"), "t");
    };
    b.sessionIdSql = "select pg_backend_pid()";
    b.errorEndsTransaction = true;
    b.anotherSession = [] {
        auto session = std::make_shared<servertest::OtherUser>(servertest::Server::PostgreSQL, true);
        session->exec("SET deadlock_timeout = '60s'");
        return std::function<void(const std::string&)>(
            [session](const std::string& sql) { session->exec(sql); });
    };
    b.lockWaits = [superuser] {
        return std::stoi(superuser->scalar("SELECT count(*) FROM pg_locks WHERE NOT granted"));
    };
    b.crowd = std::make_shared<servertest::PoolerCrowd>();
    b.bytesType = "BYTEA";
    b.sharedTypes = {"integer", "character varying", "integer"};
    return b;
}

Backend mariadbBackend() {
    const auto& f = testsupport::mariadbFixture();
    auto other = std::make_shared<servertest::OtherUser>(servertest::Server::MariaDB);
    auto superuser = std::make_shared<servertest::OtherUser>(servertest::Server::MariaDB, true);
    Backend b = serverBackend(f.uri(), f.user + "/" + f.password, other);
    b.endSession = [superuser](const std::string& id) { superuser->exec("KILL CONNECTION " + id); };
    b.sessionIdSql = "select connection_id()";
    b.deadlockEndsTransaction = true;
    b.anotherSession = [] {
        auto session = std::make_shared<servertest::OtherUser>(servertest::Server::MariaDB, true);
        return std::function<void(const std::string&)>(
            [session](const std::string& sql) { session->exec(sql); });
    };
    b.lockWaits = [superuser] {
        // InnoDB's own list shows a waiting transaction as running; the statement stays listed
        // until the lock is granted.
        return std::stoi(
            superuser->scalar("SELECT count(*) FROM information_schema.processlist WHERE info LIKE 'UPDATE "
                              "kv_shared SET n = 0 %'"));
    };
    b.defersForeignKeys = false;
    b.sharedTypes = {"int", "varchar", "int"};
    // Without a LIMIT the server drops the ORDER BY of a view read as a derived table.
    b.shuffledView = "SELECT n FROM kv_numbers ORDER BY RAND() LIMIT 100000";
    return b;
}

template <BackendMaker maker>
Backend onAWorker() {
    Backend b = maker();
    b.threaded = true;
    return b;
}

class EveryBackend : public testing::TestWithParam<std::pair<const char*, BackendMaker>> {
  protected:
    void SetUp() override {
        backend = GetParam().second();
        backend.exec("DROP TABLE IF EXISTS kv_child");
        backend.exec("DROP VIEW IF EXISTS kv_shared_view");
        backend.exec("DROP TABLE IF EXISTS kv_shared");
        std::string rows;
        for (int i = 1; i <= 300; ++i)
            rows += (i > 1 ? ", (" : "(") + std::to_string(i) + ", 'row " + std::to_string(i) + "', " +
                    std::to_string(i % 7) + ")";
        backend.exec(
            "CREATE TABLE kv_shared (id INTEGER PRIMARY KEY, label VARCHAR(20) NOT NULL, n INTEGER)");
        backend.exec("INSERT INTO kv_shared (id, label, n) VALUES " + rows);
        session = dbclient::CreateObject("VexmarInProcServer.XVexSession");
        if (backend.threaded)
            dbclient::threaded::installWaiter(std::make_shared<dbclienttest::BlockingWaiter>());
        db = session->Connect(backend.databaseName, backend.connectString, 0);
    }
    void TearDown() override {
        rs.reset();
        db.reset();
        dbclient::threaded::installWaiter(nullptr);
        backend.exec("DROP TABLE IF EXISTS kv_child");
        backend.exec("DROP VIEW IF EXISTS kv_shared_view");
        backend.exec("DROP TABLE IF EXISTS kv_shared");
    }

    // Ends the backend's session from outside, as an administrator or a server restart does.
    void endSession() {
        const std::string id = dbclient::toText(db->OpenRecordSet(backend.sessionIdSql, 0)->row(0).at(0));
        backend.endSession(id);
    }
    static std::string failureText(const std::function<void()>& action) {
        try {
            action();
        } catch (const Failure& failure) {
            return failure.message;
        }
        return {};
    }

    std::shared_ptr<RecordSet> openShared() {
        return db->OpenRecordSet("select * from " + db->quoteIdentifier("kv_shared"), 0);
    }
    std::string cell(std::int64_t row, int column) {
        return dbclient::toText(rs->row(row).at(static_cast<std::size_t>(column)));
    }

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
    EXPECT_EQ(servertest::textOf(*table, "ColumnCount"), "3");
    EXPECT_EQ(servertest::textOf(*table, "PrimaryKey"), "id");
    const auto columns = servertest::child(*table, "ColumnList");
    EXPECT_THAT(servertest::attributeNames(*columns), testing::ElementsAre("id", "label", "n"));
    EXPECT_EQ(servertest::textOf(*servertest::child(*columns, "id"), "IsPrimaryKey"), "True");
    EXPECT_EQ(servertest::textOf(*servertest::child(*columns, "label"), "IsNullable"), "False");
    EXPECT_EQ(servertest::textOf(*servertest::child(*columns, "n"), "Position"), "3");

    EXPECT_EQ(db->ServerErrorCode(), 0);
    EXPECT_THROW(db->GetMetadata("kv_no_such_table"), Failure);
    EXPECT_NE(db->ServerErrorCode(), 0);
    db->ResetServerError();
    EXPECT_EQ(db->ServerErrorCode(), 0);
}

// 5,000 rows under a cache of 16 pages of 200: a scroll over every row keeps to the bound only
// when pages are evicted.
TEST_P(EveryBackend, PagesToTheLastRowWithinTheCacheBound) {
    // On a worker the cache is the backend's record set's, checked by the run without one.
    if (backend.threaded) GTEST_SKIP() << "the cache lives on the worker";
    backend.exec("DROP TABLE IF EXISTS kv_big");
    std::string rows;
    for (int i = 1; i <= 5000; ++i) rows += (i > 1 ? ", (" : "(") + std::to_string(i) + ")";
    backend.exec("CREATE TABLE kv_big (id INTEGER PRIMARY KEY)");
    backend.exec("INSERT INTO kv_big (id) VALUES " + rows);
    rs = db->OpenRecordSet("select * from " + db->quoteIdentifier("kv_big"), 0);
    const auto* paged = dynamic_cast<dbclient::PagedRecordSet*>(rs.get());
    ASSERT_NE(paged, nullptr);
    EXPECT_GT(rs->knownRowCount(), 0);
    EXPECT_LT(rs->knownRowCount(), 5000);
    EXPECT_FALSE(rs->rowCountExact());

    EXPECT_EQ(rs->countRows(), 5000);
    EXPECT_EQ(cell(4999, 0), "5000");
    // The last row was read backwards from the end: the first page and the last one.
    EXPECT_LE(paged->cachedRows(), 400u);
    std::size_t most = 0;
    for (std::int64_t row = 0; row < 5000; ++row) {
        ASSERT_EQ(std::get<std::int64_t>(rs->row(row).at(0)), row + 1) << row;
        most = std::max(most, paged->cachedRows());
    }
    EXPECT_LE(most, 16u * 200u);
    EXPECT_EQ(cell(17, 0), "18");
    rs.reset();
    backend.exec("DROP TABLE kv_big");
}

// A search by the database, in the set's sort and filter: the match after a row, its place by a
// count, with none of the rows between read; round once past the end, and nothing when nothing
// matches. The key has two columns, so the row a search goes round to is bound by both.
// The place of a row found in a plain table is right at either end, with gaps in the keys as
// deletes leave them.
TEST_P(EveryBackend, ARowFoundNearEitherEndOfAPlainTableIsCountedToItsPlace) {
    backend.exec("DROP TABLE IF EXISTS kv_place");
    backend.exec("CREATE TABLE kv_place (id INTEGER PRIMARY KEY, label VARCHAR(20))");
    std::vector<int> ids;
    for (int i = 1; i <= 3000; ++i)
        if (i % 5 != 0 && !(i > 2000 && i < 2900)) ids.push_back(i);  // most rows in the early half
    std::string rows;
    for (const int id : ids)
        rows += (rows.empty() ? "(" : ", (") + std::to_string(id) + ", 'row " + std::to_string(id) + "')";
    backend.exec("INSERT INTO kv_place (id, label) VALUES " + rows);
    rs = db->OpenRecordSet("select * from " + db->quoteIdentifier("kv_place"), 0);
    for (const int id : {3, 1998, 2903, 2999}) {
        SCOPED_TRACE(id);
        const auto found =
            dbclient::findRow(*rs, dbclient::RowSearch{"row " + std::to_string(id), 1, false}, -1);
        ASSERT_TRUE(found.has_value());
        const auto place = std::find(ids.begin(), ids.end(), id) - ids.begin();
        EXPECT_EQ(found->position, place);
        EXPECT_EQ(std::get<std::int64_t>(rs->row(found->position).at(0)), id);
    }
    rs.reset();
    backend.exec("DROP TABLE kv_place");
}

TEST_P(EveryBackend, FindsTheNextMatchFarPastTheCacheByKeyAndCount) {
    backend.exec("DROP TABLE IF EXISTS kv_find");
    backend.exec(
        "CREATE TABLE kv_find (a INTEGER NOT NULL, b INTEGER NOT NULL, label VARCHAR(20), n INTEGER,"
        " PRIMARY KEY (a, b))");
    const auto labelOf = [](int i) {
        return i == 4320 || i == 77 ? std::string("a Needle") : "row " + std::to_string(i);
    };
    std::string rows;
    for (int i = 0; i < 5000; ++i)
        rows += (i > 0 ? ", (" : "(") + std::to_string(i / 10) + ", " + std::to_string(i % 10) + ", '" +
                labelOf(i) + "', " + std::to_string(i % 7) + ")";
    backend.exec("INSERT INTO kv_find (a, b, label, n) VALUES " + rows);
    dbclient::RowView view;
    view.sort = dbclient::ColumnSort{3, true};
    view.filters = {{3, dbclient::ColumnFilter::Op::NotEqual, {Value(std::int64_t{2})}}};
    rs = db->OpenRecordSet("select * from " + db->quoteIdentifier("kv_find"), 0, view);
    // n downwards, then the key downwards; n = 2 left out.
    std::vector<int> order;
    for (int i = 0; i < 5000; ++i)
        if (i % 7 != 2) order.push_back(i);
    std::sort(order.begin(), order.end(),
              [](int x, int y) { return std::make_pair(x % 7, x) > std::make_pair(y % 7, y); });
    const auto placeOf = [&](int i) {
        return static_cast<std::int64_t>(std::find(order.begin(), order.end(), i) - order.begin());
    };
    const auto idAt = [&](std::int64_t position) {
        const auto& row = rs->row(position);
        return static_cast<int>(std::get<std::int64_t>(row.at(0)) * 10 + std::get<std::int64_t>(row.at(1)));
    };
    const dbclient::RowSearch needle{"NEEDLE", std::nullopt, false};

    auto found = dbclient::findRow(*rs, needle, 0);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->position, placeOf(4320));
    EXPECT_FALSE(found->wrapped);
    if (!backend.threaded) {
        const auto* paged = dynamic_cast<dbclient::PagedRecordSet*>(rs.get());
        ASSERT_NE(paged, nullptr);
        EXPECT_LE(paged->cachedRows(), 201u) << "the first page and the row found";
    }
    EXPECT_EQ(idAt(found->position), 4320);
    EXPECT_EQ(idAt(found->position + 1), order.at(static_cast<std::size_t>(found->position + 1)));
    EXPECT_EQ(idAt(found->position - 1), order.at(static_cast<std::size_t>(found->position - 1)));

    found = dbclient::findRow(*rs, needle, placeOf(4320));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->position, placeOf(77));
    EXPECT_FALSE(found->wrapped);
    found = dbclient::findRow(*rs, needle, placeOf(77));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->position, placeOf(4320));
    EXPECT_TRUE(found->wrapped);
    // Backwards from the first match: round to the last one.
    found = dbclient::findRow(*rs, {"needle", std::nullopt, true}, placeOf(4320));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->position, placeOf(77));
    EXPECT_TRUE(found->wrapped);
    // The only match, found from itself: round to the row it started from.
    found = dbclient::findRow(*rs, {"row 4999", 2, true}, placeOf(4999));
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->position, placeOf(4999));
    EXPECT_TRUE(found->wrapped);

    EXPECT_FALSE(dbclient::findRow(*rs, {"needle", 3, false}, 0).has_value());
    EXPECT_FALSE(dbclient::findRow(*rs, {"no such text", std::nullopt, false}, 5).has_value());
    EXPECT_FALSE(dbclient::findRow(*rs, {"row 4993", std::nullopt, false}, 0).has_value()) << "filtered out";
    EXPECT_THROW(dbclient::findRow(*rs, {"x", 4, false}, 0), Failure);
    rs.reset();
    backend.exec("DROP TABLE kv_find");
}

// A record set without identity reads one run of its query (a statement stepped on, a server-side
// cursor): a view whose rows come in a new order on every run still gives each row once, inside a
// transaction and outside, while other statements run.
TEST_P(EveryBackend, ARecordSetWithoutIdentityReadsOneRunOfItsQuery) {
    backend.exec("DROP VIEW IF EXISTS kv_shuffled");
    backend.exec("DROP TABLE IF EXISTS kv_numbers");
    std::string rows;
    for (int i = 1; i <= 5000; ++i) rows += (i > 1 ? ", (" : "(") + std::to_string(i) + ")";
    backend.exec("CREATE TABLE kv_numbers (n INTEGER)");
    backend.exec("INSERT INTO kv_numbers (n) VALUES " + rows);
    backend.exec("CREATE VIEW kv_shuffled AS " + backend.shuffledView);
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "inside a transaction" : "outside a transaction");
        if (inTransaction) db->BeginTrans();
        rs = db->OpenRecordSet("select * from " + db->quoteIdentifier("kv_shuffled"), 0);
        ASSERT_TRUE(rs->isReadOnly());
        std::vector<bool> seen(5001, false);
        for (std::int64_t row = 0; row < 5000; ++row) {
            const auto n = std::get<std::int64_t>(rs->row(row).at(0));
            ASSERT_FALSE(seen.at(static_cast<std::size_t>(n))) << "row " << row << " repeats " << n;
            seen[static_cast<std::size_t>(n)] = true;
            if (row == 2500) {
                EXPECT_EQ(dbclient::toText(openShared()->row(0).at(1)), "row 1");
            }
        }
        // Back at the start, past the cache: the query runs again, from the start.
        EXPECT_NO_THROW(rs->row(0));
        rs->Refresh();
        EXPECT_NO_THROW(rs->row(4999));
        if (inTransaction) db->CommitTrans();
        EXPECT_NO_THROW(rs->row(1234));
    }
    rs.reset();
    backend.exec("DROP VIEW kv_shuffled");
    backend.exec("DROP TABLE kv_numbers");
}

// A query that orders its own rows keeps that order across its pages, behind a pooler too, where
// each page is read by a statement of its own.
TEST_P(EveryBackend, AQueryKeepsItsOwnOrderAcrossPages) {
    backend.exec("DROP TABLE IF EXISTS kv_ordered");
    std::string rows;
    for (int i = 1; i <= 1000; ++i) rows += (i > 1 ? ", (" : "(") + std::to_string(i) + ")";
    backend.exec("CREATE TABLE kv_ordered (n INTEGER)");
    backend.exec("INSERT INTO kv_ordered (n) VALUES " + rows);
    rs = db->OpenRecordSet("select n from kv_ordered order by n desc", 0);
    for (std::int64_t row = 0; row < 1000; ++row)
        ASSERT_EQ(std::get<std::int64_t>(rs->row(row).at(0)), 1000 - row) << "row " << row;
    rs.reset();
    backend.exec("DROP TABLE kv_ordered");
}

TEST_P(EveryBackend, ValuesKeepTheirKindBothWaysAndNullStaysApartFromEmptyText) {
    backend.exec("DROP TABLE IF EXISTS kv_kinds");
    backend.exec("CREATE TABLE kv_kinds (id INTEGER PRIMARY KEY, i BIGINT, f " + backend.doubleType +
                 ", t VARCHAR(40), b " + backend.bytesType + ")");
    backend.exec("INSERT INTO kv_kinds (id) VALUES (1), (2)");
    rs = db->OpenRecordSet("select * from " + db->quoteIdentifier("kv_kinds"), 0);
    const dbclient::Blob bytes{{0x00, 0xff, 0x41, 0x27}};
    rs->setCurrentRecord(0);
    rs->setField(1, Value(std::int64_t{9007199254740993}));
    rs->setField(2, Value(0.25));
    rs->setField(3, Value(std::string()));
    rs->setField(4, Value(bytes));
    rs->Update();
    EXPECT_EQ(backend.scalar("SELECT COUNT(*) FROM kv_kinds WHERE t IS NULL"), "1");
    EXPECT_EQ(backend.scalar("SELECT LENGTH(b) FROM kv_kinds WHERE id = 1"), "4");

    rs->Refresh();
    const auto& written = rs->row(0);
    EXPECT_EQ(written.at(1), Value(std::int64_t{9007199254740993}));
    EXPECT_EQ(written.at(2), Value(0.25));
    EXPECT_EQ(written.at(3), Value(std::string()));
    EXPECT_EQ(written.at(4), Value(bytes));
    const auto& empty = rs->row(1);
    for (std::size_t column = 1; column < 5; ++column)
        EXPECT_TRUE(dbclient::isNull(empty.at(column))) << column;

    // Back to NULL.
    rs->setCurrentRecord(0);
    rs->setField(3, Value(dbclient::Null{}));
    rs->Update();
    EXPECT_EQ(backend.scalar("SELECT COUNT(*) FROM kv_kinds WHERE t IS NULL"), "2");
    rs.reset();
    backend.exec("DROP TABLE kv_kinds");
}

TEST_P(EveryBackend, PagesWritesBackAndRefusesAChangeMadeMeanwhile) {
    rs = openShared();
    std::vector<std::string> names, types;
    for (const dbclient::Field& field : rs->fields()) {
        names.push_back(field.name);
        types.push_back(field.typeName);
    }
    EXPECT_THAT(names, testing::ElementsAre("id", "label", "n"));
    EXPECT_EQ(types, backend.sharedTypes);
    EXPECT_FALSE(rs->isReadOnly());
    EXPECT_LT(rs->knownRowCount(), 300);
    EXPECT_EQ(rs->countRows(), 300);
    EXPECT_EQ(cell(299, 1), "row 300");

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

    // Removed by someone else: neither write finds it. (The refused edit holds its record until a
    // Refresh gives it up.)
    rs->Refresh();
    rs->setCurrentRecord(12);
    backend.exec("DELETE FROM kv_shared WHERE id = 13");
    rs->setField(1, Value(std::string("mine")));
    expectFailure([&] { rs->Update(); }, kChanged);
    expectFailure([&] { rs->Delete(); }, kChanged);
    EXPECT_EQ(backend.scalar("SELECT COUNT(*) FROM kv_shared"), "299");

    // After a Refresh the new values are the ones compared.
    rs->Refresh();
    rs->setCurrentRecord(10);
    EXPECT_EQ(cell(10, 1), "theirs");
    rs->setField(1, Value(std::string("mine")));
    rs->Update();
    EXPECT_EQ(backend.scalar("SELECT label FROM kv_shared WHERE id = 11"), "mine");
    rs->setCurrentRecord(11);
    rs->Delete();
    EXPECT_EQ(backend.scalar("SELECT COUNT(*) FROM kv_shared"), "298");
    EXPECT_EQ(backend.scalar("SELECT COUNT(*) FROM kv_shared WHERE id = 12"), "0");
}

TEST_P(EveryBackend, ADeleteInsideATransactionIsGoneOnRefreshAndBackAfterRollback) {
    rs = openShared();
    db->BeginTrans();
    rs->setCurrentRecord(0);
    rs->Delete();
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
    EXPECT_EQ(backend.scalar("SELECT n FROM kv_shared WHERE id = 1"), "42");
}

TEST_P(EveryBackend, ServerErrorCodeIsClearedBySuccessAndSetByFailure) {
    EXPECT_THROW(db->GetMetadata("kv_no_such_table"), Failure);
    EXPECT_NE(db->ServerErrorCode(), 0);
    rs = openShared();
    EXPECT_EQ(db->ServerErrorCode(), 0);

    // Every operation of the database, and the record set's reads and writes, follow the rule.
    const std::vector<std::pair<const char*, std::function<void()>>> failing = {
        {"a query the server refuses", [&] { db->OpenRecordSet("select * from kv_no_such_table", 0); }},
        {"a commit without a transaction", [&] { db->CommitTrans(); }},
        {"a rollback without a transaction", [&] { db->Rollback(); }},
        {"a value the column refuses",
         [&] {
             rs->setCurrentRecord(0);
             rs->setField(1, Value(dbclient::Null{}));
             rs->Update();
         }},
    };
    for (const auto& [what, action] : failing) {
        SCOPED_TRACE(what);
        EXPECT_THROW(action(), Failure);
        EXPECT_NE(db->ServerErrorCode(), 0);
        db->BeginTrans();
        EXPECT_EQ(db->ServerErrorCode(), 0);
        db->Rollback();
        rs->Refresh();
        EXPECT_THROW(action(), Failure);
        rs->Refresh();
        EXPECT_EQ(db->ServerErrorCode(), 0);
    }
}

TEST_P(EveryBackend, AConstraintFailureInsideATransactionKeepsTheTransactionAndItsWrites) {
    rs = openShared();
    db->BeginTrans();
    rs->setCurrentRecord(0);
    rs->setField(2, Value(std::int64_t{100}));
    rs->Update();
    rs->setCurrentRecord(1);
    rs->setField(1, Value(dbclient::Null{}));
    EXPECT_THROW(rs->Update(), Failure);
    EXPECT_EQ(db->transactionState(), dbclient::TransactionState::Open);

    rs->Refresh();
    rs->setCurrentRecord(2);
    rs->setField(2, Value(std::int64_t{300}));
    rs->Update();
    db->CommitTrans();
    EXPECT_EQ(db->transactionState(), dbclient::TransactionState::None);
    EXPECT_EQ(backend.scalar("SELECT n FROM kv_shared WHERE id = 1"), "100");
    EXPECT_EQ(backend.scalar("SELECT label FROM kv_shared WHERE id = 2"), "row 2");
    EXPECT_EQ(backend.scalar("SELECT n FROM kv_shared WHERE id = 3"), "300");

    // Outside a transaction the failed write leaves nothing written and nothing open.
    rs->Refresh();
    rs->setCurrentRecord(3);
    rs->setField(2, Value(std::int64_t{400}));
    rs->setField(1, Value(dbclient::Null{}));
    EXPECT_THROW(rs->Update(), Failure);
    EXPECT_EQ(db->transactionState(), dbclient::TransactionState::None);
    EXPECT_EQ(backend.scalar("SELECT n FROM kv_shared WHERE id = 4"), "4");
    EXPECT_NO_THROW(db->BeginTrans());
    db->Rollback();
}

TEST_P(EveryBackend, BeginCommitAndRollbackFollowTheTransactionState) {
    EXPECT_EQ(db->transactionState(), dbclient::TransactionState::None);
    expectFailure([&] { db->CommitTrans(); }, "cannot commit: no transaction is open");
    expectFailure([&] { db->Rollback(); }, "cannot roll back: no transaction is open");
    db->BeginTrans();
    EXPECT_EQ(db->transactionState(), dbclient::TransactionState::Open);
    expectFailure([&] { db->BeginTrans(); }, "a transaction is already open");
    EXPECT_EQ(db->transactionState(), dbclient::TransactionState::Open);
    db->CommitTrans();
    EXPECT_EQ(db->transactionState(), dbclient::TransactionState::None);
}

TEST_P(EveryBackend, ARefusedCommitLeavesWhatTheServerLeft) {
    if (!backend.defersForeignKeys) GTEST_SKIP() << "no deferred constraints on this server";
    backend.exec(
        "CREATE TABLE kv_child (id INTEGER PRIMARY KEY, parent INTEGER REFERENCES kv_shared (id) "
        "DEFERRABLE INITIALLY DEFERRED)");
    backend.exec("INSERT INTO kv_child (id, parent) VALUES (1, 1)");
    rs = openShared();
    db->BeginTrans();
    rs->setCurrentRecord(0);
    rs->Delete();
    EXPECT_THROW(db->CommitTrans(), Failure);
    EXPECT_NE(db->ServerErrorCode(), 0);
    if (backend.refusedCommitEndsTransaction) {
        EXPECT_EQ(db->transactionState(), dbclient::TransactionState::None);
        expectFailure([&] { db->Rollback(); }, "no transaction is open");
    } else {
        EXPECT_EQ(db->transactionState(), dbclient::TransactionState::Open);
        db->Rollback();
    }
    EXPECT_EQ(backend.scalar("SELECT COUNT(*) FROM kv_shared WHERE id = 1"), "1");
    // Writes commit on their own again.
    rs->Refresh();
    rs->setCurrentRecord(1);
    rs->Delete();
    EXPECT_EQ(backend.scalar("SELECT COUNT(*) FROM kv_shared"), "299");
}

TEST_P(EveryBackend, ALostConnectionReconnectsQuietlyUnlessItTookTheTransaction) {
    if (!backend.endSession) GTEST_SKIP() << "no connection to lose";
    rs = openShared();
    endSession();
    EXPECT_EQ(failureText([&] { rs->Refresh(); }), "");
    EXPECT_EQ(cell(0, 1), "row 1");
    EXPECT_EQ(db->ServerErrorCode(), 0);

    // Lost under a view's open cursor, its second page not read yet: our own reads may be sent
    // again (the user's other SQL never is), so the view is read again from the start.
    backend.exec("CREATE VIEW kv_shared_view AS SELECT id FROM kv_shared WHERE id <= 250");
    const auto view = db->OpenRecordSet("select * from " + db->quoteIdentifier("kv_shared_view"), 0);
    EXPECT_EQ(dbclient::toText(view->row(0).at(0)), "1");
    endSession();
    std::string last;
    EXPECT_EQ(failureText([&] { last = dbclient::toText(view->row(249).at(0)); }), "");
    EXPECT_EQ(last, "250");
    backend.exec("DROP VIEW kv_shared_view");

    db->BeginTrans();
    rs->setCurrentRecord(0);
    rs->Delete();
    // A record set closed after the loss tidies up its cursor; that must not take the news of the
    // lost transaction away from the user's next statement.
    auto closedAfter = db->OpenRecordSet(backend.sessionIdSql, 0);
    EXPECT_EQ(failureText([&] { closedAfter->row(0); }), "");
    endSession();
    closedAfter.reset();
    EXPECT_THAT(failureText([&] { rs->Refresh(); }), testing::HasSubstr("the server rolled it back"));
    EXPECT_NE(db->ServerErrorCode(), 0);
    EXPECT_EQ(db->transactionState(), dbclient::TransactionState::Lost);
    // Reads go on, on a new connection, where the server rolled the delete back.
    rs->Refresh();
    EXPECT_EQ(cell(0, 1), "row 1");
    rs->setCurrentRecord(1);
    expectFailure([&] { rs->Delete(); }, "end it with Rollback");
    EXPECT_EQ(failureText([&] { db->Rollback(); }), "");
    EXPECT_EQ(db->transactionState(), dbclient::TransactionState::None);
    EXPECT_EQ(backend.scalar("SELECT COUNT(*) FROM kv_shared"), "300");
    rs->Refresh();
    rs->setCurrentRecord(0);
    rs->Delete();
    EXPECT_EQ(backend.scalar("SELECT COUNT(*) FROM kv_shared"), "299");
}

// Whether a failed statement ends the user's transaction is the server's rule: PostgreSQL aborts
// the transaction at any error outside a savepoint; MariaDB and SQLite fail the statement only.
TEST_P(EveryBackend, AFailedReadLosesTheTransactionOnlyWhereTheServerEndsIt) {
    rs = openShared();
    db->BeginTrans();
    rs->setCurrentRecord(0);
    rs->setField(2, Value(std::int64_t{100}));
    rs->Update();
    const std::string read =
        failureText([&] { db->OpenRecordSet("select kv_no_such_column from kv_shared", 0)->row(0); });
    EXPECT_NE(read, "");
    EXPECT_NE(db->ServerErrorCode(), 0);
    rs->setCurrentRecord(1);
    rs->setField(2, Value(std::int64_t{200}));
    if (!backend.errorEndsTransaction) {
        EXPECT_THAT(read, testing::Not(testing::HasSubstr("rolled back")));
        EXPECT_EQ(db->transactionState(), dbclient::TransactionState::Open);
        rs->Update();
        db->CommitTrans();
        EXPECT_EQ(backend.scalar("SELECT n FROM kv_shared WHERE id = 1"), "100");
        EXPECT_EQ(backend.scalar("SELECT n FROM kv_shared WHERE id = 2"), "200");
        return;
    }
    EXPECT_THAT(read,
                testing::HasSubstr("the server rolled back the open transaction, and with it everything "
                                   "done since Begin Transcation; press Rollback Transcation"));
    EXPECT_EQ(db->transactionState(), dbclient::TransactionState::Lost);
    // Every further write is refused, and none is committed on its own.
    for (int attempt = 0; attempt < 2; ++attempt)
        expectFailure([&] { rs->Update(); },
                      "the server rolled back everything done since the transaction began, so nothing was "
                      "written; press Rollback Transcation");
    EXPECT_EQ(backend.scalar("SELECT n FROM kv_shared WHERE id = 2"), "2");
    // Reads go on, and show what the server left: the transaction's write is gone.
    rs->Refresh();
    EXPECT_EQ(cell(0, 2), "1");
    EXPECT_EQ(failureText([&] { db->Rollback(); }), "");
    EXPECT_EQ(db->transactionState(), dbclient::TransactionState::None);
    EXPECT_EQ(backend.scalar("SELECT n FROM kv_shared WHERE id = 1"), "1");
    // Writes commit on their own again.
    rs->Refresh();
    rs->setCurrentRecord(1);
    rs->setField(2, Value(std::int64_t{200}));
    rs->Update();
    EXPECT_EQ(backend.scalar("SELECT n FROM kv_shared WHERE id = 2"), "200");
}

// The program's write and another session's wait for each other. InnoDB rolls back the whole
// transaction of the one that changed fewer rows; PostgreSQL fails the statement that found the
// deadlock, inside the write's savepoint, and the transaction goes on.
TEST_P(EveryBackend, ADeadlockLosesTheTransactionOnlyWhereTheServerRollsItAllBack) {
    if (!backend.anotherSession) GTEST_SKIP() << "no other session to wait for";
    const auto other = backend.anotherSession();
    rs = openShared();
    db->BeginTrans();
    rs->setCurrentRecord(0);
    rs->setField(2, Value(std::int64_t{100}));
    rs->Update();
    other("BEGIN");
    other("UPDATE kv_shared SET n = n + 10 WHERE id BETWEEN 2 AND 100");
    std::string otherFailed;
    std::thread waiting([&] {
        try {
            other("UPDATE kv_shared SET n = 0 WHERE id = 1");
        } catch (const std::exception& failure) {
            otherFailed = failure.what();
        }
    });
    // However the test ends, the other session's wait ends with the program's transaction.
    const std::shared_ptr<void> release(nullptr, [&](void*) {
        if (db->transactionState() != dbclient::TransactionState::None) failureText([&] { db->Rollback(); });
        waiting.join();
        other("ROLLBACK");
        EXPECT_EQ(otherFailed, "");
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return backend.lockWaits() == 1; }, 20000));

    rs->setCurrentRecord(1);
    rs->setField(2, Value(std::int64_t{200}));
    const std::string write = failureText([&] { rs->Update(); });
    EXPECT_NE(write, "");
    EXPECT_NE(db->ServerErrorCode(), 0);
    // The refused edit is let go of, so that moving on does not write it again.
    rs->Refresh();
    rs->setCurrentRecord(150);
    rs->setField(2, Value(std::int64_t{300}));
    if (!backend.deadlockEndsTransaction) {
        EXPECT_THAT(write, testing::Not(testing::HasSubstr("rolled back the open transaction")));
        EXPECT_EQ(db->transactionState(), dbclient::TransactionState::Open);
        rs->Update();
        db->CommitTrans();
        EXPECT_EQ(backend.scalar("SELECT n FROM kv_shared WHERE id = 1"), "100");
        EXPECT_EQ(backend.scalar("SELECT n FROM kv_shared WHERE id = 151"), "300");
        return;
    }
    EXPECT_THAT(write, testing::HasSubstr("the server rolled back the open transaction"));
    EXPECT_EQ(db->transactionState(), dbclient::TransactionState::Lost);
    expectFailure([&] { rs->Update(); }, "press Rollback Transcation");
    EXPECT_EQ(backend.scalar("SELECT n FROM kv_shared WHERE id = 151"), "4");
    expectFailure([&] { db->CommitTrans(); },
                  "cannot commit: the server had rolled back the open transaction");
    EXPECT_EQ(db->transactionState(), dbclient::TransactionState::None);
    EXPECT_EQ(backend.scalar("SELECT n FROM kv_shared WHERE id = 1"), "1");
    EXPECT_EQ(backend.scalar("SELECT n FROM kv_shared WHERE id = 151"), "4");
}

INSTANTIATE_TEST_SUITE_P(Backends, EveryBackend,
                         testing::Values(std::make_pair("SQLite", &sqliteBackend),
                                         std::make_pair("PostgreSQL", &postgresBackend),
                                         std::make_pair("MariaDB", &mariadbBackend),
                                         std::make_pair("SQLiteOnAWorker", &onAWorker<sqliteBackend>),
                                         std::make_pair("PostgreSQLOnAWorker", &onAWorker<postgresBackend>),
                                         std::make_pair("MariaDBOnAWorker", &onAWorker<mariadbBackend>)),
                         [](const auto& info) { return std::string(info.param.first); });
