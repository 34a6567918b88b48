/*
 * Runs SQL text against a database file in a temporary folder that goes away with the object. Each
 * call opens its own connection and closes it on return, so nothing but the file carries state
 * between calls. A failed open, prepare or exec is thrown as std::runtime_error.
 */
#include "tests/support/temp_sqlite.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace testsupport {

namespace {

using Connection = std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)>;

Connection openFile(const std::string& path) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    // Owned before the result is checked, because SQLite can hand back a handle even when opening
    // fails, and the throw must still close it.
    Connection db(raw, &sqlite3_close_v2);
    if (rc != SQLITE_OK) throw std::runtime_error("cannot open " + path);
    sqlite3_busy_timeout(raw, 5000);
    return db;
}

}  // namespace

TempSqlite::TempSqlite(const std::string& sql, const std::string& name)
    : path_(dir_.filePath(QString::fromStdString(name)).toStdString()) {
    exec(sql);
}

void TempSqlite::exec(const std::string& sql) const {
    Connection db = openFile(path_);
    char* error = nullptr;
    if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : "unknown error";
        sqlite3_free(error);
        throw std::runtime_error("test SQL failed: " + message);
    }
}

std::string TempSqlite::scalar(const std::string& sql) const {
    Connection db = openFile(path_);
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db.get()));
    // Declared after db, so the statement is finalized before its connection closes.
    std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> stmt(raw, &sqlite3_finalize);
    if (sqlite3_step(raw) != SQLITE_ROW) return {};
    const unsigned char* text = sqlite3_column_text(raw, 0);
    return text ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace testsupport
