// Times the first screen, the jump to the last row and a full scroll of a large SQLite table
// through the record set, each beside the same work done with the C API alone. Each run gets a
// process of its own, so its peak memory is its own.
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/support/bench_support.h"
#include "bench/table/table_generator.h"
#include "dbclient/sqlite/sqlite_connect.h"
#include "dbclient/sqlite/sqlite_database.h"
#include "dbclient/sqlite/sqlite_record_set.h"

namespace {

// The C API queries below spell the same number out as LIMIT 50, so both have to change together
// for the runs to stay comparable.
constexpr int kScreenRows = 50;

using bench::Clock;
using bench::isolated;
using bench::msSince;
using bench::peakRssMb;
const bench::Reporter report("table.sqlite");

// ---- the record set ----

std::shared_ptr<dbclient::PagedRecordSet> openBig(const std::string& path) {
    // openRecordSet is given the SQLite class, so the database that open returns is cast down to
    // it first.
    auto db = std::dynamic_pointer_cast<dbclient::sqlite::SqliteDatabase>(
        dbclient::sqlite::open(path, dbclient::DatabaseKind::SqlitePath));
    return dbclient::sqlite::openRecordSet(db, "select * from \"big\"");
}

// The size is only a token use of the row; the cost being timed lies in the row() call that
// produces the argument.
std::size_t touch(const std::vector<dbclient::Value>& row) {
    return row.size();
}

void recordSetFirstScreen(const std::string& path) {
    // Started before the open, as in capiFirstScreen, so both figures include connecting.
    const auto start = Clock::now();
    auto set = openBig(path);
    std::size_t seen = 0;
    for (int row = 0; row < kScreenRows; ++row) seen += touch(set->row(row));
    report("first_screen_ms", msSince(start), "ms");
    // seen adds up the column counts: 50 rows of 8 columns make 400. A mismatch is only told on
    // stderr; the figure is already out.
    if (seen != kScreenRows * 8u) std::fprintf(stderr, "unexpected row shape\n");
}

void recordSetLastRow(const std::string& path) {
    auto set = openBig(path);
    auto start = Clock::now();
    const std::int64_t count = set->countRows();
    report("count_ms", msSince(start), "ms");
    // A second clock for the jump alone, while start runs on. With a count of 40 ms and a jump of
    // 5 ms the three figures are 40, 5 and 45.
    const auto jump = Clock::now();
    for (std::int64_t row = count - 1; row >= count - kScreenRows; --row) touch(set->row(row));
    report("last_screen_after_count_ms", msSince(jump), "ms");
    report("last_row_ms", msSince(start), "ms");
}

void recordSetScrollAll(const std::string& path) {
    // The open is inside the time here, as it is in capiScrollAll.
    const auto start = Clock::now();
    auto set = openBig(path);
    std::int64_t rows = 0;
    // Steps a screen at a time through the known rows and asks for more only when top has reached
    // their end; a false from fetchMore ends the scroll.
    for (std::int64_t top = 0; top < set->knownRowCount() || set->fetchMore(); top += kScreenRows) {
        const std::int64_t end = std::min(top + kScreenRows, set->knownRowCount());
        for (std::int64_t row = top; row < end; ++row, ++rows) touch(set->row(row));
    }
    report("scroll_all_s", msSince(start) / 1000.0, "s");
    report("scroll_rows", static_cast<double>(rows), "rows");
    report("peak_rss_mb", peakRssMb(), "MB");
    report("cached_rows_at_end", static_cast<double>(set->cachedRows()), "rows");
}

// ---- the C API alone ----

using Connection = std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)>;
using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

Connection openRaw(const std::string& path) {
    sqlite3* raw = nullptr;
    // Without the create flag a wrong path is not turned into a new, empty database.
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    return Connection(raw, &sqlite3_close_v2);
}

Statement prepareRaw(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    // The -1 reads the SQL up to its terminating zero. The error text belongs to the connection,
    // so it is copied into the exception before unwinding closes db.
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
    return Statement(raw, &sqlite3_finalize);
}

// Reads every column, as the record set does, so both sides do the same work.
std::size_t readRow(sqlite3_stmt* statement) {
    std::size_t bytes = 0;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        switch (sqlite3_column_type(statement, i)) {
            case SQLITE_TEXT:
            case SQLITE_BLOB:
                // The blob call comes before the bytes call, so the length belongs to the form
                // just fetched. Text is taken as its stored bytes, without a conversion.
                sqlite3_column_blob(statement, i);
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(statement, i));
                break;
            default:
                // Integers, reals and nulls all come here. A real is cut to an integer and a null
                // reads as 0; only the lowest bit joins the sum, so the result is not a true byte
                // count.
                bytes += static_cast<std::size_t>(sqlite3_column_int64(statement, i) & 1);
        }
    }
    return bytes;
}

void capiFirstScreen(const std::string& path) {
    const auto start = Clock::now();
    Connection db = openRaw(path);
    // Declared after db, so the statement is finalized before its connection is closed; the other
    // runs keep the same order.
    Statement page = prepareRaw(db.get(), "SELECT * FROM big ORDER BY id LIMIT 50");
    while (sqlite3_step(page.get()) == SQLITE_ROW) readRow(page.get());
    report("first_screen_capi_ms", msSince(start), "ms");
}

void capiLastRow(const std::string& path) {
    Connection db = openRaw(path);
    const auto start = Clock::now();
    Statement count = prepareRaw(db.get(), "SELECT count(*) FROM big");
    // A single step does the whole count, since the query has one result row. The number itself is
    // not needed, only the time.
    sqlite3_step(count.get());
    report("count_capi_ms", msSince(start), "ms");
    // id is the table's integer primary key, so SQLite walks its tree from the end and needs
    // neither a sort nor a full scan.
    Statement last = prepareRaw(db.get(), "SELECT * FROM big ORDER BY id DESC LIMIT 50");
    while (sqlite3_step(last.get()) == SQLITE_ROW) readRow(last.get());
    report("last_row_capi_ms", msSince(start), "ms");
}

void capiScrollAll(const std::string& path) {
    const auto start = Clock::now();
    Connection db = openRaw(path);
    // One forward pass with a single statement, keeping no row after it is read.
    Statement all = prepareRaw(db.get(), "SELECT * FROM big");
    std::int64_t rows = 0;
    while (sqlite3_step(all.get()) == SQLITE_ROW) {
        readRow(all.get());
        ++rows;
    }
    report("scroll_all_capi_s", msSince(start) / 1000.0, "s");
    report("peak_rss_capi_mb", peakRssMb(), "MB");
}

}  // namespace

int main(int argc, char** argv) {
    const std::int64_t rows = argc > 1 ? std::atoll(argv[1]) : 10'000'000;
    std::string path;
    {
        // Made in a child too, so the generator's memory is not counted against the runs.
        const auto start = Clock::now();
        isolated([&] { tablebench::cachedTable(rows); });
        // The child cannot hand its string back, so the parent asks again; by now the file exists
        // and only its path is worked out. Had the child failed, the table would be built here.
        path = tablebench::cachedTable(rows);
        report("generate_or_find_s", msSince(start) / 1000.0, "s");
    }
    report("rows", static_cast<double>(rows), "rows");
    // Once through the file first, so every run finds it in the system's file cache alike.
    isolated([&] { capiScrollAll(path); });
    // The result of isolated is ignored, so a run that fails is told on stderr and the following
    // ones still go ahead.
    isolated([&] { capiFirstScreen(path); });
    isolated([&] { recordSetFirstScreen(path); });
    isolated([&] { capiLastRow(path); });
    isolated([&] { recordSetLastRow(path); });
    isolated([&] { capiScrollAll(path); });
    isolated([&] { recordSetScrollAll(path); });
    return 0;
}
