// Times the first screen, the jump to the last row and a full scroll of a 1,000,000-row MariaDB
// table through the record set, each beside the same work done with Connector/C alone. Each run
// gets a process of its own, so its peak memory is its own.
//   kv_bench_table_mariadb FIXTURE_ENV [ROWS]   (the fixture.env of tests/fixtures/mariadb_cluster.sh)
#include <mysql.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/support/bench_support.h"
#include "bench/support/record_set_runs.h"
#include "dbclient/mariadb/mariadb_connect.h"
#include "dbclient/mariadb/mariadb_handles.h"

namespace {

using bench::Clock;
using bench::kScreenRows;
using bench::msSince;
using bench::peakRssMb;
using dbclient::mariadb::ConnPtr;
using dbclient::mariadb::ResultPtr;
const bench::Reporter report("table.mariadb");

struct Target {
    std::string host;
    unsigned int port = 0;
    std::string user;
    std::string password;
    // User and password are left out of the address; openSet hands them to the record set's open
    // call beside it.
    std::string uri() const { return "mariadb://" + host + ":" + std::to_string(port) + "/kolva"; }
};

// mysql_error points into the connection handle, so its text is copied into the exception while
// conn still owns that handle. Callers get a signed-in connection or an exception, never a
// half-open one.
ConnPtr connect(const Target& target) {
    ConnPtr conn(mysql_init(nullptr));
    if (!mysql_real_connect(conn.get(), target.host.c_str(), target.user.c_str(), target.password.c_str(),
                            "kolva", target.port, nullptr, 0))
        throw std::runtime_error(mysql_error(conn.get()));
    return conn;
}

// Runs `sql` and reads its rows in full (or streams them with `stream`); returns the rows read.
long long run(MYSQL* conn, const std::string& sql, bool stream = false) {
    if (mysql_real_query(conn, sql.data(), static_cast<unsigned long>(sql.size())) != 0)
        throw std::runtime_error(sql.substr(0, 60) + ": " + mysql_error(conn));
    // mysql_store_result copies the whole result into this process, while mysql_use_result leaves
    // the rows to be fetched one by one. While streaming, the connection can take no other
    // statement until the last row has been read, which the loop below does.
    const ResultPtr result(stream ? mysql_use_result(conn) : mysql_store_result(conn));
    // Statements such as CREATE or INSERT have no result set, so they end here with 0 rows.
    if (!result) return 0;
    long long rows = 0;
    const unsigned int fields = mysql_num_fields(result.get());
    std::size_t bytes = 0;
    while (const MYSQL_ROW row = mysql_fetch_row(result.get())) {
        const unsigned long* lengths = mysql_fetch_lengths(result.get());
        // An SQL NULL arrives as a null pointer in the row and counts as 0 bytes. The lengths
        // belong to the current row only, so they are fetched again for each one.
        for (unsigned int c = 0; c < fields; ++c) bytes += row[c] ? lengths[c] : 0;
        ++rows;
    }
    return rows;
}

void ensureTable(const Target& target, long rows) {
    const ConnPtr conn = connect(target);
    const std::string marker = "big-1 " + std::to_string(rows);
    // Created up front, so the statements on the marker table further down also work on a new
    // server.
    run(conn.get(), "CREATE TABLE IF NOT EXISTS kolva.big_marker (marker VARCHAR(40))");
    mysql_real_query(conn.get(), "SELECT marker FROM kolva.big_marker", 34);
    const ResultPtr current(mysql_store_result(conn.get()));
    const MYSQL_ROW row = current ? mysql_fetch_row(current.get()) : nullptr;
    if (row && row[0] && marker == row[0]) return;
    const auto start = Clock::now();
    run(conn.get(), "DROP TABLE IF EXISTS kolva.big");
    // Every value follows from seq, so each build gives the same rows. For seq 1000: 'name 1000',
    // amount 10.00, ratio about 142.857, flag true, born 2002-09-27, note NULL because 1000
    // divides by 5, and code 7919000 % 1000003 = 918979.
    run(conn.get(),
        "CREATE TABLE kolva.big (id BIGINT PRIMARY KEY, name TEXT NOT NULL, amount DECIMAL(12,2), ratio "
        "DOUBLE,"
        " flag BOOLEAN, born DATE, note TEXT, code INT)");
    // The sequence engine's seq_1_to_N makes the numbers.
    run(conn.get(),
        "INSERT INTO kolva.big SELECT seq, CONCAT('name ', seq), (seq % 100000) / 100.0, seq / 7.0,"
        " seq % 2 = 0, DATE '2000-01-01' + INTERVAL (seq % 9000) DAY,"
        " IF(seq % 5 = 0, NULL, MD5(seq)), (seq * 7919) % 1000003 FROM seq_1_to_" +
            std::to_string(rows));
    // ANALYZE TABLE answers with a result set. run() reads it to the end, which frees the
    // connection for the next statement.
    run(conn.get(), "ANALYZE TABLE kolva.big");
    // Emptying the marker table first keeps it at one row, and both statements come after the
    // load, so the new marker is not written if the load throws.
    run(conn.get(), "DELETE FROM kolva.big_marker");
    run(conn.get(), "INSERT INTO kolva.big_marker VALUES ('" + marker + "')");
    report("generate_s", msSince(start) / 1000.0, "s");
}

std::shared_ptr<dbclient::RecordSet> openSet(const Target& target) {
    int code = 0;
    const auto db = dbclient::mariadb::open(target.uri(), {target.user, target.password}, code);
    return db->OpenRecordSet("select * from big", 0);
}

// The clock starts before connect, so the sign-in is part of this figure.
void capiFirstScreen(const Target& target) {
    const auto start = Clock::now();
    const ConnPtr conn = connect(target);
    run(conn.get(), "SELECT * FROM kolva.big ORDER BY id LIMIT " + std::to_string(kScreenRows));
    report("first_screen_capi_ms", msSince(start), "ms");
}

// The sign-in is left out here, and the clock is not restarted between the two reports. If the
// count takes 40 ms and the rows 2 ms more, the figures are 40 and 42.
void capiLastRow(const Target& target) {
    const ConnPtr conn = connect(target);
    const auto start = Clock::now();
    run(conn.get(), "SELECT COUNT(*) FROM kolva.big");
    report("count_capi_ms", msSince(start), "ms");
    // Descending order lets the server start at the end of the primary key instead of stepping
    // over all earlier rows. The screen's rows therefore arrive last id first.
    run(conn.get(), "SELECT * FROM kolva.big ORDER BY id DESC LIMIT " + std::to_string(kScreenRows));
    report("last_row_capi_ms", msSince(start), "ms");
}

// Every row once, as a client that streams the whole result would read it.
void capiScrollAll(const Target& target) {
    const ConnPtr conn = connect(target);
    const auto start = Clock::now();
    // Streaming matters for the memory figure below: a stored result would put the entire table
    // into this process.
    const long long rows = run(conn.get(), "SELECT * FROM kolva.big ORDER BY id", true);
    report("scroll_all_capi_s", msSince(start) / 1000.0, "s");
    report("scroll_rows_capi", static_cast<double>(rows), "rows");
    report("peak_rss_capi_mb", peakRssMb(), "MB");
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const auto env = bench::readFixtureEnv(argc > 1 ? argv[1] : "", "mariadb_cluster.sh");
        const long rows = argc > 2 ? std::atol(argv[2]) : 1000000;
        // A key missing from the fixture file makes at() throw, and a port that is not a number
        // makes stoul throw. Both end in the handler below with exit code 1.
        const Target target{env.at("HOST"), static_cast<unsigned int>(std::stoul(env.at("PORT"))),
                            env.at("USER"), env.at("PASSWORD")};
        // Runs in the parent before any timed run, so building the table adds nothing to the
        // children's times.
        ensureTable(target, rows);
        report("rows", static_cast<double>(rows), "rows");
        bench::isolatedOrExit([&] { capiFirstScreen(target); });  // warms the server's cache for both
        bench::isolatedOrExit([&] { capiFirstScreen(target); });
        // The record set is opened by a callback inside the isolated run, so no connection is made
        // in the parent and shared between runs.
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
