// Times GetMetadata of a wide MariaDB database plus a walk of every attribute ten levels deep,
// beside the lower bound: the same catalog facts read by one tight Connector/C query. Each run gets
// a process of its own, so its peak memory is its own.
//   kv_bench_metadata_mariadb FIXTURE_ENV [TABLES]   (the fixture.env of tests/fixtures/mariadb_cluster.sh)
#include <mysql.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/support/bench_support.h"
#include "bench/support/metadata_walk.h"
#include "dbclient/mariadb/mariadb_connect.h"
#include "dbclient/mariadb/mariadb_handles.h"

namespace {

using bench::Clock;
using bench::peakRssMb;
using bench::secondsSince;
using dbclient::mariadb::ConnPtr;
using dbclient::mariadb::ResultPtr;
// kolva may make databases named kv_...
const char* const kDatabase = "kv_wide_bench";
const bench::Reporter report("metadata.mariadb.wide");

struct Target {
    std::string host;
    unsigned int port = 0;
    std::string user;
    std::string password;
};

ConnPtr connect(const Target& target, const char* database) {
    ConnPtr conn(mysql_init(nullptr));
    if (!mysql_real_connect(conn.get(), target.host.c_str(), target.user.c_str(), target.password.c_str(),
                            database, target.port, nullptr, CLIENT_MULTI_STATEMENTS))
        throw std::runtime_error(mysql_error(conn.get()));
    return conn;
}

// Runs `sql` (one or more statements) and returns the first field of its last row, or "".
std::string run(MYSQL* conn, const std::string& sql) {
    if (mysql_real_query(conn, sql.data(), static_cast<unsigned long>(sql.size())) != 0)
        throw std::runtime_error(sql.substr(0, 80) + ": " + mysql_error(conn));
    std::string last;
    for (;;) {
        if (const ResultPtr result{mysql_store_result(conn)})
            while (const MYSQL_ROW row = mysql_fetch_row(result.get())) last = row[0] ? row[0] : "";
        const int next = mysql_next_result(conn);
        if (next == -1) return last;
        if (next > 0) throw std::runtime_error(sql.substr(0, 80) + ": " + mysql_error(conn));
    }
}

// 10 columns a table (a primary key, NOT NULL columns with defaults, an index on every fifth
// table), and one view for every twentieth table; remade when the shape changes.
void ensureWideDatabase(const Target& target, int tables) {
    const ConnPtr conn = connect(target, nullptr);
    const std::string marker = "wide-1 " + std::to_string(tables);
    const std::string current =
        run(conn.get(), std::string("SELECT SCHEMA_COMMENT FROM information_schema.SCHEMATA "
                                    "WHERE SCHEMA_NAME = '") +
                            kDatabase + "'");
    if (current == marker) return;
    const auto start = Clock::now();
    run(conn.get(), std::string("DROP DATABASE IF EXISTS ") + kDatabase + "; CREATE DATABASE " + kDatabase +
                        " COMMENT '" + marker + "'");
    std::string batch;
    for (int t = 1; t <= tables; ++t) {
        char name[16];
        std::snprintf(name, sizeof name, "t%05d", t);
        batch +=
            std::string("CREATE TABLE ") + kDatabase + "." + name +
            " (c1 INT PRIMARY KEY, c2 VARCHAR(40), c3 DECIMAL(12,2), c4 DATETIME, c5 INT NOT NULL DEFAULT 0,"
            " c6 VARCHAR(40) NOT NULL, c7 DECIMAL(12,2), c8 INT NOT NULL DEFAULT 0, c9 VARCHAR(40),"
            " c10 DATETIME" +
            (t % 5 == 0 ? ", INDEX (c2)" : "") + ");";
        if (t % 20 == 0) {
            char view[16];
            std::snprintf(view, sizeof view, "v%04d", t / 20);
            batch += std::string("CREATE VIEW ") + kDatabase + "." + view + " AS SELECT c1, c2, c3 FROM " +
                     kDatabase + "." + name + ";";
        }
        if (t % 200 == 0 || t == tables) {
            batch.pop_back();
            run(conn.get(), batch);
            batch.clear();
        }
    }
    std::fprintf(stderr, "made the wide database in %.1f s\n", secondsSince(start));
}

// The facts the walk needs most (tables and views with their columns' names, types, nullability,
// defaults), in one query, touched once each.
void lowerBound(const Target& target) {
    const auto start = Clock::now();
    const ConnPtr conn = connect(target, nullptr);
    const std::string sql = std::string(
                                "SELECT TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, COLUMN_TYPE, IS_NULLABLE, "
                                "COLUMN_DEFAULT FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = '") +
                            kDatabase + "' ORDER BY TABLE_NAME, ORDINAL_POSITION";
    if (mysql_real_query(conn.get(), sql.data(), static_cast<unsigned long>(sql.size())) != 0)
        throw std::runtime_error(mysql_error(conn.get()));
    const ResultPtr result(mysql_use_result(conn.get()));
    std::size_t bytes = 0;
    long rows = 0;
    while (const MYSQL_ROW row = mysql_fetch_row(result.get())) {
        const unsigned long* lengths = mysql_fetch_lengths(result.get());
        for (int c = 0; c < 6; ++c) bytes += row[c] ? lengths[c] : 0;
        ++rows;
    }
    report("lower_bound_s", secondsSince(start), "s");
    report("lower_bound_rows", static_cast<double>(rows), "rows");
    report("lower_bound_peak_rss_mb", peakRssMb(), "MB");
    std::fprintf(stderr, "(%zu bytes of catalog text)\n", bytes);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const auto env = bench::readFixtureEnv(argc > 1 ? argv[1] : "", "mariadb_cluster.sh");
        const int tables = argc > 2 ? std::atoi(argv[2]) : 10000;
        const Target target{env.at("HOST"), static_cast<unsigned int>(std::stoul(env.at("PORT"))),
                            env.at("USER"), env.at("PASSWORD")};
        ensureWideDatabase(target, tables);
        const std::string uri =
            "mariadb://" + target.host + ":" + std::to_string(target.port) + "/" + kDatabase;
        for (int round = 0; round < 3; ++round) {
            bench::isolatedOrExit([&] {
                bench::describeAndWalk(
                    report,
                    [&] {
                        int code = 0;
                        return dbclient::mariadb::open(uri, {target.user, target.password}, code);
                    },
                    kDatabase);
            });
            bench::isolatedOrExit([&] { lowerBound(target); });
        }
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "bench failed: %s\n", failure.what());
        return 1;
    }
    return 0;
}
