// Opening a table right after GetMetadata described it, as Table Data does, when someone else
// changes the table in between: the record set is the table as it is at the opening, failures
// read as they always did, and the user's transaction survives them.
#include <gtest/gtest.h>

#include "dbclient/lost_connection.h"
#include "tests/dbclient/record_set_checks.h"
#include "tests/dbclient/server_test_support.h"

namespace {

using dbclient::RecordSet;
using dbclient::Value;
using dbtest::cell;
using dbtest::expectFailure;
using servertest::Scratch;
using servertest::Server;

struct Change {
    const char* label;
    const char* sql;                    // run by another session between the description and the opening
    std::vector<std::string> fields;    // name and type
    std::vector<std::string> firstRow;  // empty: the opening fails
    const char* failure;
    // The server refused a read, which ends the user's transaction in failure as any refused read does.
    bool refused;
    bool inTransaction;
};

std::vector<std::string> fieldsOf(const RecordSet& records) {
    std::vector<std::string> fields;
    for (const auto& field : records.fields()) fields.push_back(field.name + " " + field.typeName);
    return fields;
}

std::vector<std::string> firstRow(RecordSet& records) {
    std::vector<std::string> row;
    for (int c = 0; c < static_cast<int>(records.fields().size()); ++c) row.push_back(cell(records, 0, c));
    return row;
}

class PgOpenAfterDescribeBase : public testing::Test {
  protected:
    void SetUp() override {
        scratch.other().exec(
            "CREATE TABLE kv_open.shape (id int PRIMARY KEY, name text NOT NULL);"
            "INSERT INTO kv_open.shape VALUES (1, 'c'), (2, 'b'), (3, 'a');"
            "CREATE TABLE kv_open.other (id int PRIMARY KEY);"
            "INSERT INTO kv_open.other VALUES (42)");
    }

    Scratch scratch{Server::PostgreSQL, "kv_open"};
    std::shared_ptr<dbclient::DbDatabase> db = servertest::openKolva(servertest::Server::PostgreSQL);
    const std::string sql = "select * from \"kv_open\".\"shape\"";
};

class PgOpenAfterDescribe : public PgOpenAfterDescribeBase, public testing::WithParamInterface<Change> {};

TEST_P(PgOpenAfterDescribe, TheOpeningShowsTheTableAsItIsThen) {
    const Change& c = GetParam();
    if (c.inTransaction) db->BeginTrans();
    ASSERT_EQ(db->GetMetadata("kv_open.shape")->TypeCode(), dbclient::type_code::kTable);
    // Nothing of ours holds the table, so the change never waits; a bound keeps a mistake from hanging.
    scratch.other().exec(std::string("SET lock_timeout = '10s';") + c.sql);
    if (c.firstRow.empty()) {
        expectFailure([&] { db->OpenRecordSet(sql, 0); }, c.failure);
    } else {
        const auto records = db->OpenRecordSet(sql, 0);
        EXPECT_EQ(fieldsOf(*records), c.fields);
        EXPECT_EQ(firstRow(*records), c.firstRow);
        // Written back by the identity the row has now.
        const Value first = records->row(0).at(0);
        records->setCurrentRecord(0);
        records->setField(0, first);
        records->Update();
    }
    if (c.refused && c.inTransaction) {
        db->Rollback();
        return;
    }
    // The transaction is still usable, and its end is the user's.
    const auto other = db->OpenRecordSet("select * from \"kv_open\".\"other\"", 0);
    EXPECT_EQ(cell(*other, 0, 0), "42");
    if (c.inTransaction) db->CommitTrans();
}

std::vector<Change> changes() {
    const std::vector<Change> once = {
        {"Unchanged", "", {"id integer", "name text"}, {"1", "c"}, "", false, false},
        {"ColumnAdded",
         "ALTER TABLE kv_open.shape ADD COLUMN extra int DEFAULT 5",
         {"id integer", "name text", "extra integer"},
         {"1", "c", "5"},
         "",
         false,
         false},
        {"ColumnTypeChanged",
         "ALTER TABLE kv_open.shape ALTER COLUMN name TYPE varchar(5)",
         {"id integer", "name character varying"},
         {"1", "c"},
         "",
         false,
         false},
        {"KeyMoved",
         "ALTER TABLE kv_open.shape DROP CONSTRAINT shape_pkey; ALTER TABLE kv_open.shape ADD PRIMARY KEY "
         "(name)",
         {"id integer", "name text"},
         {"3", "a"},
         "",
         false,
         false},
        {"KeyDropped",
         "ALTER TABLE kv_open.shape DROP CONSTRAINT shape_pkey",
         {"id integer", "name text"},
         {"1", "c"},
         "",
         false,
         false},
        {"KeyColumnDropped",
         "ALTER TABLE kv_open.shape DROP COLUMN id",
         {"name text"},
         {"c"},
         "",
         false,
         false},
        {"MadeAnew",
         "DROP TABLE kv_open.shape; CREATE TABLE kv_open.shape (code text PRIMARY KEY, n int);"
         "INSERT INTO kv_open.shape VALUES ('z', 26), ('y', 25)",
         {"code text", "n integer"},
         {"y", "25"},
         "",
         false,
         false},
        {"Dropped",
         "DROP TABLE kv_open.shape",
         {},
         {},
         "cannot open the record set: there is no table or view",
         false,
         false},
        // The owner keeps only the right to read the names.
        {"ReadRevoked",
         "REVOKE SELECT ON kv_open.shape FROM kolva; GRANT SELECT (name) ON kv_open.shape TO kolva",
         {},
         {},
         "cannot open the record set: ERROR:  permission denied for table shape",
         true,
         false},
    };
    std::vector<Change> all;
    for (Change c : once) {
        all.push_back(c);
        c.inTransaction = true;
        all.push_back(c);
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Changes, PgOpenAfterDescribe, testing::ValuesIn(changes()), [](const auto& info) {
    return std::string(info.param.label) + (info.param.inTransaction ? "InATransaction" : "");
});

// The server ended the session in between (restarted, or an administrator's doing).
TEST_F(PgOpenAfterDescribeBase, ASessionEndedInBetweenIsMadeAgainOrItsTransactionReportedLost) {
    for (const bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "outside a transaction");
        if (inTransaction) db->BeginTrans();
        db->GetMetadata("kv_open.shape");
        scratch.other().exec(
            "SELECT pg_catalog.pg_terminate_backend(pid, 10000) FROM pg_catalog.pg_stat_activity"
            " WHERE usename = current_user AND datname = current_database() AND pid <> pg_backend_pid()");
        if (inTransaction) {
            expectFailure([&] { db->OpenRecordSet(sql, 0); },
                          std::string("cannot look up the table: ") + dbclient::kTransactionLost);
            db->Rollback();
        } else {
            EXPECT_EQ(cell(*db->OpenRecordSet(sql, 0), 0, 1), "c");
        }
    }
}

}  // namespace
