/*
 * Builds the schema in one transaction over a fresh file: tables first, then the views that select
 * from them, then COMMIT. Every statement goes through exec, which prints SQLite's message and
 * returns false, and the build stops at the first failure. Table definitions, foreign keys and
 * views all take their names from tableName, so the references match.
 */
#include "bench/metadata/wide_sqlite.h"

#include <sqlite3.h>

#include <cstdio>
#include <memory>

namespace bench {

namespace {

bool exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
    std::fprintf(stderr, "wide schema: %s\n", message ? message : "failed");
    sqlite3_free(message);
    return false;
}

std::string tableName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "t%05d", i);
    return name;
}

std::string tableSql(int i) {
    std::string sql = "CREATE TABLE " + tableName(i) +
                      " (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, amount DECIMAL(12,2) DEFAULT 0,"
                      " created DATE DEFAULT CURRENT_DATE, note TEXT COLLATE NOCASE, flag BOOLEAN DEFAULT 0,"
                      " qty INTEGER, ratio REAL, code CHAR(8) UNIQUE, parent INTEGER";
    if (i > 0) sql += " REFERENCES " + tableName(i - 1) + " (id)";
    sql += ");\n";
    if (i % 5 == 0)
        sql += "CREATE INDEX " + tableName(i) + "_name ON " + tableName(i) + " (name, created);\n";
    return sql;
}

}  // namespace

bool makeWideSqlite(const std::string& path, int tables, int views) {
    std::remove(path.c_str());
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // The handle is owned before rc is checked, because SQLite usually returns one even when
    // opening fails, and it must still be closed.
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, &sqlite3_close_v2);
    if (rc != SQLITE_OK) {
        std::fprintf(stderr, "wide schema: cannot make %s\n", path.c_str());
        return false;
    }
    if (!exec(raw, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; BEGIN")) return false;
    // One statement per table: a single text of every table would be parsed as a whole.
    for (int i = 0; i < tables; ++i)
        if (!exec(raw, tableSql(i))) return false;
    for (int v = 0; v < views; ++v) {
        // Views sit 20 tables apart and wrap around: with 100 tables, v0004 reads t00080 and v0005
        // reads t00000 again. The test for zero tables avoids a division by zero.
        const std::string base = tableName(tables > 0 ? (v * 20) % tables : 0);
        char name[16];
        std::snprintf(name, sizeof name, "v%04d", v);
        if (!exec(raw, std::string("CREATE VIEW ") + name + " AS SELECT id, name, amount, created FROM " +
                           base + " WHERE flag = 0;"))
            return false;
    }
    return exec(raw, "COMMIT");
}

}  // namespace bench
