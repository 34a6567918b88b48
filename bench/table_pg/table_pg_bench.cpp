// Times the first screen, the jump to the last row and a full scroll of a 1,000,000-row
// PostgreSQL table through the record set, each beside the same work done with libpq alone.
// Each run gets a process of its own, so its peak memory is its own.
//   kv_bench_table_pg FIXTURE_ENV [ROWS]   (the fixture.env written by tests/fixtures/pg_cluster.sh)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "dbclient/paged_record_set.h"
#include "dbclient/postgres/pg_connect.h"
#include "dbclient/postgres/pg_handles.h"

namespace {

using Clock = std::chrono::steady_clock;
using dbclient::postgres::PgConnPtr;
using dbclient::postgres::PgResultPtr;
constexpr int kScreenRows = 50;
// Changing the generator changes this, and the table is made again.
constexpr const char* kVersion = "big-1";

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double peakRssMb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes / 1024.0;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

void report(const char* metric, double value, const char* unit) {
    std::printf("bench table.postgres %s %.3f %s\n", metric, value, unit);
    std::fflush(stdout);
}

void isolated(const std::function<void()>& work) {
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        try {
            work();
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "bench failed: %s\n", failure.what());
            std::_Exit(1);
        }
        std::fflush(stdout);
        std::_Exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::exit(1);
}

struct Target {
    std::string conninfo;  // host, port, dbname
    std::string user;
    std::string password;
    std::string signIn() const { return conninfo + " user=" + user + " password=" + password; }
};

PgConnPtr connect(const Target& target) {
    PgConnPtr conn(PQconnectdb(target.signIn().c_str()));
    if (PQstatus(conn.get()) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn.get()));
    return conn;
}

PgResultPtr run(PGconn* conn, const std::string& sql) {
    PgResultPtr result(PQexec(conn, sql.c_str()));
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(sql.substr(0, 60) + ": " + PQresultErrorMessage(result.get()));
    return result;
}

void ensureTable(const Target& target, long rows) {
    const PgConnPtr conn = connect(target);
    const std::string marker = std::string(kVersion) + " " + std::to_string(rows);
    const PgResultPtr current =
        run(conn.get(),
            "SELECT pg_catalog.obj_description(c.oid, 'pg_class') FROM pg_catalog.pg_class c "
            "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
            "WHERE n.nspname = 'tablebench' AND c.relname = 'big'");
    if (PQntuples(current.get()) == 1 && marker == PQgetvalue(current.get(), 0, 0)) return;
    const auto start = Clock::now();
    run(conn.get(), "SET client_min_messages = warning");
    run(conn.get(), "DROP SCHEMA IF EXISTS tablebench CASCADE");
    run(conn.get(), "CREATE SCHEMA tablebench");
    run(conn.get(),
        "CREATE TABLE tablebench.big (id bigint PRIMARY KEY, name text NOT NULL, amount numeric(12,2), "
        "ratio float8, flag boolean, born date, note text, code integer)");
    run(conn.get(),
        "INSERT INTO tablebench.big SELECT g, 'name ' || g, (g % 100000) / 100.0, g / 7.0, g % 2 = 0, "
        "DATE '2000-01-01' + (g % 9000)::int, CASE WHEN g % 5 = 0 THEN NULL ELSE md5(g::text) END, "
        "((g::bigint * 7919) % 1000003)::int FROM generate_series(1, " +
            std::to_string(rows) + ") g");
    run(conn.get(), "VACUUM ANALYZE tablebench.big");
    run(conn.get(), "COMMENT ON TABLE tablebench.big IS '" + marker + "'");
    report("generate_s", msSince(start) / 1000.0, "s");
}

std::size_t touch(const std::vector<dbclient::Value>& row) {
    return row.size();
}

std::shared_ptr<dbclient::RecordSet> openSet(const Target& target) {
    int code = 0;
    const auto db = dbclient::postgres::open(target.conninfo, {target.user, target.password}, code);
    return db->OpenRecordSet("select * from tablebench.big", 0);
}

void recordSetFirstScreen(const Target& target) {
    const auto start = Clock::now();
    const auto set = openSet(target);
    for (int row = 0; row < kScreenRows; ++row) touch(set->row(row));
    report("first_screen_ms", msSince(start), "ms");
}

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

void recordSetLastRow(const Target& target) {
    const auto set = openSet(target);
    const auto start = Clock::now();
    const std::int64_t count = set->countRows();
    report("count_ms", msSince(start), "ms");
    for (std::int64_t row = count - 1; row >= count - kScreenRows; --row) touch(set->row(row));
    report("last_row_ms", msSince(start), "ms");
}

void capiLastRow(const Target& target) {
    const PgConnPtr conn = connect(target);
    const auto start = Clock::now();
    run(conn.get(), "SELECT count(*) FROM tablebench.big");
    report("count_capi_ms", msSince(start), "ms");
    run(conn.get(), "SELECT * FROM tablebench.big ORDER BY id DESC LIMIT " + std::to_string(kScreenRows));
    report("last_row_capi_ms", msSince(start), "ms");
}

void recordSetScrollAll(const Target& target) {
    const auto set = openSet(target);
    const auto start = Clock::now();
    std::int64_t rows = 0;
    for (std::int64_t top = 0; top < set->knownRowCount() || set->fetchMore(); top += kScreenRows) {
        const std::int64_t end = std::min(top + kScreenRows, set->knownRowCount());
        for (std::int64_t row = top; row < end; ++row, ++rows) touch(set->row(row));
    }
    report("scroll_all_s", msSince(start) / 1000.0, "s");
    report("scroll_rows", static_cast<double>(rows), "rows");
    report("peak_rss_mb", peakRssMb(), "MB");
    if (const auto* paged = dynamic_cast<const dbclient::PagedRecordSet*>(set.get()))
        report("cached_rows_at_end", static_cast<double>(paged->cachedRows()), "rows");
}

// Every row once, as a client that streams the whole result would read it.
void capiScrollAll(const Target& target) {
    const PgConnPtr conn = connect(target);
    const auto start = Clock::now();
    if (PQsendQuery(conn.get(), "SELECT * FROM tablebench.big ORDER BY id") != 1)
        throw std::runtime_error(PQerrorMessage(conn.get()));
    PQsetSingleRowMode(conn.get());
    std::int64_t rows = 0;
    while (PgResultPtr result{PQgetResult(conn.get())})
        if (PQresultStatus(result.get()) == PGRES_SINGLE_TUPLE) ++rows;
    report("scroll_all_capi_s", msSince(start) / 1000.0, "s");
    report("peak_rss_capi_mb", peakRssMb(), "MB");
}

std::map<std::string, std::string> readEnv(const char* path) {
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error(std::string("cannot read ") + path +
                                 "; start the server with pg_cluster.sh");
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(in, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const auto env = readEnv(argc > 1 ? argv[1] : "");
        const long rows = argc > 2 ? std::atol(argv[2]) : 1000000;
        const Target target{
            "host=" + env.at("HOST") + " port=" + env.at("PORT") + " dbname=" + env.at("DBNAME"),
            env.at("USER"), env.at("PASSWORD")};
        ensureTable(target, rows);
        report("rows", static_cast<double>(rows), "rows");
        isolated([&] { capiFirstScreen(target); });  // warms the server's cache for both
        isolated([&] { capiFirstScreen(target); });
        isolated([&] { recordSetFirstScreen(target); });
        isolated([&] { capiLastRow(target); });
        isolated([&] { recordSetLastRow(target); });
        isolated([&] { capiScrollAll(target); });
        isolated([&] { recordSetScrollAll(target); });
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench failed: %s\n", failure.what());
        return 1;
    }
    return 0;
}
