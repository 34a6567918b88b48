// Times GetMetadata of a wide PostgreSQL schema plus a walk of every attribute ten levels deep,
// beside the lower bound: the same catalog facts read by one tight libpq query. Each run gets a
// process of its own, so its peak memory is its own.
//   kv_bench_metadata_pg FIXTURE_ENV   (the fixture.env written by tests/fixtures/pg_cluster.sh)
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "bench/metadata_pg/pg_wide_schema.h"
#include "bench/support/bench_support.h"
#include "bench/support/metadata_walk.h"
#include "dbclient/postgres/pg_connect.h"
#include "dbclient/postgres/pg_handles.h"

namespace {

using bench::Clock;
using bench::peakRssMb;
using bench::secondsSince;
const char* const kSchema = "wide";
const bench::Reporter report("metadata.postgres.wide");

// The same facts as the walk needs from the catalog (relations with their columns' names, types,
// nullability, defaults), in one query, touched once each.
void lowerBound(const std::string& conninfo) {
    const auto start = Clock::now();
    dbclient::postgres::PgConnPtr conn(PQconnectdb(conninfo.c_str()));
    if (PQstatus(conn.get()) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn.get()));
    const char* sql =
        "SELECT c.relname, c.relkind, a.attname, a.attnum, pg_catalog.format_type(a.atttypid, a.atttypmod), "
        "a.attnotnull, pg_catalog.pg_get_expr(d.adbin, d.adrelid) "
        "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
        "LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum "
        "WHERE n.nspname = $1 AND c.relkind IN ('r', 'v') ORDER BY c.relname, a.attnum";
    const char* params[] = {kSchema};
    dbclient::postgres::PgResultPtr result(
        PQexecParams(conn.get(), sql, 1, nullptr, params, nullptr, nullptr, 0));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK)
        throw std::runtime_error(PQresultErrorMessage(result.get()));
    std::size_t bytes = 0;
    const int rows = PQntuples(result.get());
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < 7; ++c) bytes += static_cast<std::size_t>(PQgetlength(result.get(), r, c));
    report("lower_bound_s", secondsSince(start), "s");
    report("lower_bound_rows", rows, "rows");
    report("lower_bound_peak_rss_mb", peakRssMb(), "MB");
    std::fprintf(stderr, "(%zu bytes of catalog text)\n", bytes);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const auto env = bench::readFixtureEnv(argc > 1 ? argv[1] : "", "pg_cluster.sh");
        const std::string host = env.at("HOST"), port = env.at("PORT"), user = env.at("USER"),
                          password = env.at("PASSWORD"), dbname = env.at("DBNAME");
        const std::string conninfo = "host=" + host + " port=" + port + " dbname=" + dbname;
        {
            const std::string signIn = conninfo + " user=" + user + " password=" + password;
            dbclient::postgres::PgConnPtr conn(PQconnectdb(signIn.c_str()));
            if (PQstatus(conn.get()) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn.get()));
            const auto start = Clock::now();
            if (bench::ensureWideSchema(conn.get(), kSchema, {}))
                std::fprintf(stderr, "made the wide schema in %.1f s\n", secondsSince(start));
        }
        {
            // Fresh catalog statistics, as autovacuum keeps them on a live server; only the
            // superuser may analyze the catalogs. Its password is in the fixture's password file.
            setenv("PGPASSFILE", env.at("PGPASSFILE").c_str(), 1);
            const std::string su = conninfo + " user=" + env.at("SUPERUSER");
            dbclient::postgres::PgConnPtr conn(PQconnectdb(su.c_str()));
            if (PQstatus(conn.get()) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn.get()));
            dbclient::postgres::PgResultPtr analyzed(
                PQexec(conn.get(),
                       "ANALYZE pg_catalog.pg_class, pg_catalog.pg_attribute, pg_catalog.pg_attrdef, "
                       "pg_catalog.pg_index, "
                       "pg_catalog.pg_constraint, pg_catalog.pg_type, pg_catalog.pg_proc, "
                       "pg_catalog.pg_description, "
                       "pg_catalog.pg_depend"));
            if (PQresultStatus(analyzed.get()) != PGRES_COMMAND_OK)
                throw std::runtime_error(PQresultErrorMessage(analyzed.get()));
        }
        bench::isolatedOrExit([&] {
            bench::describeAndWalk(
                report,
                [&] {
                    int code = 0;
                    return dbclient::postgres::open(conninfo, {user, password}, code);
                },
                kSchema);
        });
        bench::isolatedOrExit([&] { lowerBound(conninfo + " user=" + user + " password=" + password); });
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench failed: %s\n", failure.what());
        return 1;
    }
    return 0;
}
