// Times the first screen, the jump to the last row and a full scroll of a 1,000,000-row
// PostgreSQL table through the record set, each beside the same work done with libpq alone.
// Each run gets a process of its own, so its peak memory is its own.
//   kv_bench_table_pg FIXTURE_ENV [ROWS]   (the fixture.env written by tests/fixtures/pg_cluster.sh)
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/support/bench_support.h"
#include "bench/support/record_set_runs.h"
#include "dbclient/postgres/pg_connect.h"
#include "dbclient/postgres/pg_handles.h"

namespace {

using bench::Clock;
using bench::kScreenRows;
using bench::msSince;
using bench::peakRssMb;
using dbclient::postgres::PgConnPtr;
using dbclient::postgres::PgResultPtr;
const bench::Reporter report("table.postgres");
// Changing the generator changes this, and the table is made again.
constexpr const char* kVersion = "big-1";

struct Target {
    std::string conninfo;  // host, port, dbname
    std::string user;
    std::string password;
    // The complete libpq string for the runs that use libpq alone. openSet passes conninfo without
    // the credentials and gives those separately.
    std::string signIn() const { return conninfo + " user=" + user + " password=" + password; }
};

// PQconnectdb hands back an object even when the sign-in fails, so success is read from PQstatus.
// The message lives in that object and is copied into the exception before conn frees it.
PgConnPtr connect(const Target& target) {
    PgConnPtr conn(PQconnectdb(target.signIn().c_str()));
    if (PQstatus(conn.get()) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn.get()));
    return conn;
}

// PQexec holds the whole result in memory, so the full scroll does not use this function.
// Statements without rows end in PGRES_COMMAND_OK and queries in PGRES_TUPLES_OK; a null result
// reads as a fatal error and throws too. The message quotes at most the first 60 characters of the
// SQL.
PgResultPtr run(PGconn* conn, const std::string& sql) {
    PgResultPtr result(PQexec(conn, sql.c_str()));
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(sql.substr(0, 60) + ": " + PQresultErrorMessage(result.get()));
    return result;
}

// The marker is kept as the comment on the table itself, for example "big-1 1000000". A different
// row count or kVersion no longer matches and causes a rebuild.
void ensureTable(const Target& target, long rows) {
    const PgConnPtr conn = connect(target);
    const std::string marker = std::string(kVersion) + " " + std::to_string(rows);
    // Asking the catalog gives zero rows when the table does not exist, where a query on the table
    // would fail.
    const PgResultPtr current =
        run(conn.get(),
            "SELECT pg_catalog.obj_description(c.oid, 'pg_class') FROM pg_catalog.pg_class c "
            "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
            "WHERE n.nspname = 'tablebench' AND c.relname = 'big'");
    // A table without a comment yields NULL, which PQgetvalue returns as an empty string, so it
    // does not match and is rebuilt.
    if (PQntuples(current.get()) == 1 && marker == PQgetvalue(current.get(), 0, 0)) return;
    const auto start = Clock::now();
    // Keeps the notices of the DROP below, such as the one for a missing schema, out of the
    // benchmark's output.
    run(conn.get(), "SET client_min_messages = warning");
    // The old comment goes with the table, so a build that stops halfway leaves no marker that
    // could match.
    run(conn.get(), "DROP SCHEMA IF EXISTS tablebench CASCADE");
    run(conn.get(), "CREATE SCHEMA tablebench");
    run(conn.get(),
        "CREATE TABLE tablebench.big (id bigint PRIMARY KEY, name text NOT NULL, amount numeric(12,2), "
        "ratio float8, flag boolean, born date, note text, code integer)");
    // The bigint cast comes before the multiplication because g * 7919 passes the 32-bit limit
    // from about g = 271,182. For g = 1,000,000 the product is 7,919,000,000 and the code 976,246,
    // which fits an integer again.
    run(conn.get(),
        "INSERT INTO tablebench.big SELECT g, 'name ' || g, (g % 100000) / 100.0, g / 7.0, g % 2 = 0, "
        "DATE '2000-01-01' + (g % 9000)::int, CASE WHEN g % 5 = 0 THEN NULL ELSE md5(g::text) END, "
        "((g::bigint * 7919) % 1000003)::int FROM generate_series(1, " +
            std::to_string(rows) + ") g");
    // VACUUM cannot run inside a transaction block, so it needs a call of its own. It also marks
    // pages as all-visible, which lets a count use an index without visiting the table.
    run(conn.get(), "VACUUM ANALYZE tablebench.big");
    // Written last, once the rows are loaded and vacuumed. The marker holds only kVersion and a
    // number, so it can stand between quotes as it is.
    run(conn.get(), "COMMENT ON TABLE tablebench.big IS '" + marker + "'");
    report("generate_s", msSince(start) / 1000.0, "s");
}

std::shared_ptr<dbclient::RecordSet> openSet(const Target& target) {
    int code = 0;
    const auto db = dbclient::postgres::open(target.conninfo, {target.user, target.password}, code);
    return db->OpenRecordSet("select * from tablebench.big", 0);
}

// Covers the sign-in, the query and a pass over every returned cell's length.
void capiFirstScreen(const Target& target) {
    const auto start = Clock::now();
    const PgConnPtr conn = connect(target);
    const PgResultPtr result =
        run(conn.get(), "SELECT * FROM tablebench.big ORDER BY id LIMIT " + std::to_string(kScreenRows));
    std::size_t bytes = 0;
    for (int r = 0; r < PQntuples(result.get()); ++r)
        for (int c = 0; c < PQnfields(result.get()); ++c)
            bytes += static_cast<std::size_t>(PQgetlength(result.get(), r, c));
    report("first_screen_capi_ms", msSince(start), "ms");
}

void capiLastRow(const Target& target) {
    const PgConnPtr conn = connect(target);
    // Started after the sign-in and never reset, so last_row_capi_ms includes the time of the
    // count.
    const auto start = Clock::now();
    run(conn.get(), "SELECT count(*) FROM tablebench.big");
    report("count_capi_ms", msSince(start), "ms");
    run(conn.get(), "SELECT * FROM tablebench.big ORDER BY id DESC LIMIT " + std::to_string(kScreenRows));
    report("last_row_capi_ms", msSince(start), "ms");
}

// Every row once, as a client that streams the whole result would read it.
void capiScrollAll(const Target& target) {
    const PgConnPtr conn = connect(target);
    const auto start = Clock::now();
    if (PQsendQuery(conn.get(), "SELECT * FROM tablebench.big ORDER BY id") != 1)
        throw std::runtime_error(PQerrorMessage(conn.get()));
    // Must come after PQsendQuery and before the first PQgetResult. Without this mode libpq would
    // collect the full table before handing over anything, and the peak memory would show that.
    PQsetSingleRowMode(conn.get());
    std::int64_t rows = 0;
    // In single-row mode three rows give three PGRES_SINGLE_TUPLE results, then an empty
    // PGRES_TUPLES_OK that is not counted, then null, which ends the loop. Each result is freed
    // before the next is fetched.
    while (PgResultPtr result{PQgetResult(conn.get())})
        if (PQresultStatus(result.get()) == PGRES_SINGLE_TUPLE) ++rows;
    report("scroll_all_capi_s", msSince(start) / 1000.0, "s");
    report("peak_rss_capi_mb", peakRssMb(), "MB");
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const auto env = bench::readFixtureEnv(argc > 1 ? argv[1] : "", "pg_cluster.sh");
        const long rows = argc > 2 ? std::atol(argv[2]) : 1000000;
        const Target target{
            "host=" + env.at("HOST") + " port=" + env.at("PORT") + " dbname=" + env.at("DBNAME"),
            env.at("USER"), env.at("PASSWORD")};
        // Done before the isolated runs, so they find the table ready and their peaks exclude the
        // build.
        ensureTable(target, rows);
        report("rows", static_cast<double>(rows), "rows");
        bench::isolatedOrExit([&] { capiFirstScreen(target); });  // warms the server's cache for both
        bench::isolatedOrExit([&] { capiFirstScreen(target); });
        bench::isolatedOrExit([&] { bench::recordSetFirstScreen(report, [&] { return openSet(target); }); });
        bench::isolatedOrExit([&] { capiLastRow(target); });
        bench::isolatedOrExit([&] { bench::recordSetLastRow(report, [&] { return openSet(target); }); });
        bench::isolatedOrExit([&] { capiScrollAll(target); });
        bench::isolatedOrExit([&] { bench::recordSetScrollAll(report, [&] { return openSet(target); }); });
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench failed: %s\n", failure.what());
        return 1;
    }
    return 0;
}
