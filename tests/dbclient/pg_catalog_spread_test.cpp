// A large schema's catalog read spread over the server's parallel workers: the settings that allow
// it reach only the reads they are meant for, never the user's session, and the catalog read so is
// the one read on a single worker.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "dbclient/postgres/pg_catalog_sql.h"
#include "dbclient/postgres/pg_connection.h"
#include "dbclient/postgres/pg_errors.h"
#include "tests/dbclient/server_test_support.h"
#include "tests/support/server_fixture.h"

using dbclient::MetadataObject;
using dbclient::postgres::PgConnection;
using dbclient::postgres::PgPipeline;
using namespace servertest;
namespace sql = dbclient::postgres::catalog_sql;

namespace {

dbclient::postgres::PgConnPtr connectKolva() {
    const auto& f = testsupport::pgFixture();
    const std::string conninfo = "host=" + f.host + " port=" + std::to_string(f.port) + " user=" + f.user +
                                 " password=" + f.password + " dbname=" + f.dbname;
    dbclient::postgres::PgConnPtr conn(PQconnectdb(conninfo.c_str()));
    if (PQstatus(conn.get()) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn.get()));
    return conn;
}

std::string first(const dbclient::postgres::PgResultPtr& result) {
    return PQgetvalue(result.get(), 0, 0);
}

// A catalog query with the schema's name in place of $1 and no single object ($2).
std::string forSchema(std::string query, const std::string& schema) {
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"$1::text", "'" + schema + "'::text"},
                                   {"$2::oid", "NULL::oid"},
                                   {"$2::int8", "NULL::int8"}})
        for (std::size_t at = query.find(from); at != std::string::npos;
             at = query.find(from, at + to.size()))
            query.replace(at, from.size(), to);
    return query;
}

// Every attribute below `object`, as "path = value" lines.
void walk(const MetadataObject& object, const std::string& path, std::vector<std::string>& out) {
    for (int i = 0; i < object.AttributeCount(); ++i) {
        const auto a = object.Attribute(i);
        if (a->IsMetadataObject()) {
            out.push_back(path + a->Name());
            walk(*std::get<std::shared_ptr<MetadataObject>>(a->Value()), path + a->Name() + "/", out);
        } else {
            out.push_back(path + a->Name() + " = " + dbclient::toText(std::get<dbclient::Value>(a->Value())));
        }
    }
}

std::string setting(dbclient::DbDatabase& db, const std::string& name) {
    const auto rs = db.OpenRecordSet("select * from (select current_setting('" + name + "')) s", 0);
    return dbclient::toText(rs->row(0).at(0));
}

// 2,000 tables (with keys, defaults, indexes, a comment), views and a type: enough to be spread.
class LargeSchema : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        schema_ = std::make_unique<servertest::Scratch>(Server::PostgreSQL, "spread_wide");
        schema_->other().exec(R"sql(
DO $$
BEGIN
  FOR i IN 1..2000 LOOP
    EXECUTE format('CREATE TABLE spread_wide.t%s (id int PRIMARY KEY, name varchar(20) DEFAULT %L,
                    amount numeric(10, 2), made timestamptz DEFAULT now(), UNIQUE (name, amount))',
                   lpad(i::text, 4, '0'), 'n' || i);
  END LOOP;
  FOR i IN 1..40 LOOP
    EXECUTE format('CREATE VIEW spread_wide.v%s AS SELECT id, name FROM spread_wide.t%s WHERE id > %s',
                   i, lpad(i::text, 4, '0'), i);
  END LOOP;
END $$;
COMMENT ON COLUMN spread_wide.t0007.amount IS 'in cents';
CREATE TYPE spread_wide.mood AS ENUM ('sad', 'ok');
CREATE FUNCTION spread_wide.twice(x int) RETURNS int LANGUAGE sql AS 'SELECT 2 * x';
)sql");
    }
    static void TearDownTestSuite() {
        // A hundred tables a transaction: the server's lock table does not hold them all at once.
        for (int from = 1; from <= 2000; from += 100) {
            std::string tables;
            for (int i = from; i < from + 100; ++i) tables += (tables.empty() ? "" : ", ") + table(i);
            schema_->other().exec("DROP TABLE " + tables + " CASCADE");
        }
        schema_.reset();
    }
    static std::string table(int i) {
        std::string number = std::to_string(i);
        return "spread_wide.t" + std::string(4 - number.size(), '0') + number;
    }
    static std::unique_ptr<servertest::Scratch> schema_;
};
std::unique_ptr<servertest::Scratch> LargeSchema::schema_;

}  // namespace

TEST(PgPipelineSync, ASyncPointEndsWhatTheQueriesBeforeItSetAndAFailureBeforeItStopsThere) {
    const PgConnection connection(connectKolva());
    const std::string before = first(connection.exec("SELECT current_setting('work_mem')"));
    ASSERT_NE(before, "1234kB");
    {
        PgPipeline pipeline(connection, {{"SELECT set_config('work_mem', '1234kB', true)", {}, "set"},
                                         {"SELECT current_setting('work_mem')", {}, "inside", true},
                                         {"SELECT current_setting('work_mem')", {}, "after"}});
        pipeline.next();
        EXPECT_EQ(first(pipeline.next()), "1234kB");
        EXPECT_EQ(first(pipeline.next()), before);
    }
    {
        // The failure aborts the rest of its part only; the part after the sync point still answers.
        PgPipeline pipeline(connection, {{"SELECT 1 / 0", {}, "divide", false},
                                         {"SELECT 'skipped'", {}, "skipped", true},
                                         {"SELECT 'after'", {}, "after"}});
        EXPECT_THROW(pipeline.next(), dbclient::postgres::PgServerFailure);
        EXPECT_THROW(pipeline.next(), dbclient::postgres::PgServerFailure);
        EXPECT_EQ(first(pipeline.next()), "after");
    }
    {
        // Rows streamed, then the rest read by the destructor; a failing row handler reaches the
        // caller after its query's rows are all read.
        PgPipeline pipeline(connection, {{"SELECT generate_series(1, 1000)", {}, "rows", true},
                                         {"SELECT 'unread'", {}, "unread"}});
        int rows = 0;
        EXPECT_THROW(pipeline.stream([&](const PGresult*) {
            if (++rows == 10) throw std::runtime_error("enough");
        }),
                     std::runtime_error);
        EXPECT_EQ(rows, 10);
    }
    EXPECT_EQ(first(connection.exec("SELECT current_setting('work_mem')")), before);
    EXPECT_FALSE(connection.inTransaction());
}

TEST_F(LargeSchema, OnlyASchemaOfThousandsOfRelationsIsSpreadAndItsReadsThenGoToWorkers) {
    const servertest::OtherUser user{Server::PostgreSQL};
    for (const auto& [schema, spread] :
         {std::pair<std::string, bool>{"spread_wide", true}, {"public", false}}) {
        SCOPED_TRACE(schema);
        user.exec("BEGIN");
        user.exec(forSchema(sql::kSpreadLargeRead, schema));
        EXPECT_EQ(user.scalar("SELECT current_setting('parallel_setup_cost')"), spread ? "0" : "1000");
        EXPECT_EQ(user.scalar("SELECT current_setting('max_parallel_workers_per_gather')"),
                  spread ? "4" : "2");
        const std::string plan =
            user.scalar("EXPLAIN (COSTS OFF, FORMAT JSON) " + forSchema(sql::kColumns, schema));
        EXPECT_EQ(plan.find("\"Gather") != std::string::npos, spread) << plan;
        user.exec("ROLLBACK");
    }
    // A limit of no workers stays.
    user.exec("BEGIN");
    user.exec("SET LOCAL max_parallel_workers_per_gather = 0");
    user.exec(forSchema(sql::kSpreadLargeRead, "spread_wide"));
    EXPECT_EQ(user.scalar("SELECT current_setting('max_parallel_workers_per_gather')"), "0");
    user.exec("ROLLBACK");
}

TEST_F(LargeSchema, TheSpreadReadIsTheSingleWorkersReadAndLeavesTheSessionAsItWas) {
    const auto db = openKolva(Server::PostgreSQL);
    // The user's own session settings, which the read must not touch.
    db->OpenRecordSet("select * from (select set_config('parallel_setup_cost', '500', false)) s", 0);

    std::vector<std::string> spread, single;
    walk(*db->GetMetadata("spread_wide"), "", spread);
    EXPECT_EQ(setting(*db, "parallel_setup_cost"), "500");
    EXPECT_EQ(setting(*db, "min_parallel_table_scan_size"), "8MB");

    // Inside a transaction the read stays on one worker.
    db->BeginTrans();
    walk(*db->GetMetadata("spread_wide"), "", single);
    EXPECT_EQ(setting(*db, "parallel_setup_cost"), "500");
    db->Rollback();

    EXPECT_EQ(spread, single);
    // 2,000 tables of 4 columns and 40 views of 2, each column with its attributes.
    EXPECT_GT(spread.size(), 2000u * 4 * 10);
    const auto has = [&](const std::string& line) {
        return std::find(spread.begin(), spread.end(), line) != spread.end();
    };
    EXPECT_TRUE(has("ObjectList/t0007/ColumnList/amount/Comment = in cents"));
    EXPECT_TRUE(has("ObjectList/t2000/ColumnList/name/DataSize = 20"));
    EXPECT_TRUE(has("ObjectList/t2000/PrimaryKey = id"));
    EXPECT_TRUE(has("ObjectList/mood/Labels = sad, ok"));
}
