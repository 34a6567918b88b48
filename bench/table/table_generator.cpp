/*
 * Builds a SQLite table of a given row count once and afterwards hands out the path of the
 * finished file. cachedTable picks the folder and looks for the file; only when it is absent does
 * generate fill a partial one, which is then renamed. The values come from a generator with a
 * fixed seed, so the same row count gives the same rows on each machine.
 */
#include "bench/table/table_generator.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace tablebench {

namespace {

using Connection = std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)>;
using Statement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;

// Runs all statements in the string, and turns the first failure into an exception.
void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("generator: ") + sqlite3_errmsg(db));
}

std::filesystem::path cacheFolder() {
    // Taken as the whole folder, with nothing appended; an empty value counts as unset.
    if (const char* own = std::getenv("KV_BENCH_CACHE"); own && *own) return own;
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : "/tmp") / ".cache" / "kestrivane-bench";
}

void generate(const std::string& path, std::int64_t rows) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Owned before the check, because a failed open can still leave a handle to close.
    Connection db(raw, &sqlite3_close_v2);
    if (rc != SQLITE_OK) throw std::runtime_error("generator: cannot create " + path);
    // The page size must be set before the first table is created. Without a journal an
    // interrupted build cannot be rolled back, which is why it is done in a file that can be
    // thrown away.
    exec(raw, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA page_size = 4096;");
    exec(raw,
         "CREATE TABLE big(id INTEGER PRIMARY KEY, name TEXT NOT NULL, qty INTEGER, price REAL,"
         " created TEXT, active INTEGER, note TEXT, tag BLOB)");
    // One transaction for all rows; otherwise each insert would commit by itself.
    exec(raw, "BEGIN");
    sqlite3_stmt* insertRaw = nullptr;
    sqlite3_prepare_v2(raw, "INSERT INTO big VALUES (?, ?, ?, ?, ?, ?, ?, ?)", -1, &insertRaw, nullptr);
    Statement insert(insertRaw, &sqlite3_finalize);
    char text[64];
    // The seed must not be zero: shifts and xors would then give zero for every row.
    std::uint64_t mix = 88172645463325252ull;
    for (std::int64_t id = 1; id <= rows; ++id) {
        mix ^= mix << 13;
        mix ^= mix >> 7;
        mix ^= mix << 17;
        sqlite3_bind_int64(insertRaw, 1, id);
        const int nameLength =
            std::snprintf(text, sizeof text, "customer %llu", static_cast<unsigned long long>(mix % 1000003));
        // SQLite has to copy the text, since the same buffer is overwritten with the date before
        // the step.
        sqlite3_bind_text(insertRaw, 2, text, nameLength, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insertRaw, 3, static_cast<std::int64_t>(mix % 1000));
        // Two decimals from 0.00 to 999.99; a remainder of 12345 becomes 123.45.
        sqlite3_bind_double(insertRaw, 4, static_cast<double>(mix % 100000) / 100.0);
        // Days stop at 28, so the date is valid in every month.
        const int dateLength =
            std::snprintf(text, sizeof text, "20%02d-%02d-%02d", static_cast<int>(mix % 25),
                          static_cast<int>(mix % 12) + 1, static_cast<int>(mix % 28) + 1);
        sqlite3_bind_text(insertRaw, 5, text, dateLength, SQLITE_TRANSIENT);
        sqlite3_bind_int(insertRaw, 6, static_cast<int>(mix & 1));
        if (mix % 5 == 0) {
            // Bindings survive the reset, so without this the previous row's note would be stored
            // again.
            sqlite3_bind_null(insertRaw, 7);
        } else {
            sqlite3_bind_text(insertRaw, 7, "a note of some length", -1, SQLITE_STATIC);
        }
        const unsigned char tag[4] = {static_cast<unsigned char>(mix), static_cast<unsigned char>(mix >> 8),
                                      0, static_cast<unsigned char>(mix >> 16)};
        sqlite3_bind_blob(insertRaw, 8, tag, sizeof tag, SQLITE_TRANSIENT);
        if (sqlite3_step(insertRaw) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(raw));
        sqlite3_reset(insertRaw);
    }
    exec(raw, "COMMIT");
}

}  // namespace

std::string cachedTable(std::int64_t rows) {
    const std::filesystem::path folder = cacheFolder();
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / ("table-" + std::to_string(rows) + ".sqlite");
    // An existing file is returned as it is, so a change to generate shows only after the old file
    // is deleted.
    if (std::filesystem::exists(file)) return file.string();
    // Made under another name and renamed, so an interrupted run never leaves a half table behind.
    const std::filesystem::path partial = folder / ("table-" + std::to_string(rows) + ".partial");
    // A leftover from an interrupted run may already hold the table, and CREATE TABLE would then
    // fail.
    std::filesystem::remove(partial);
    generate(partial.string(), rows);
    std::filesystem::rename(partial, file);
    return file.string();
}

}  // namespace tablebench
