#include "dbclient/sqlite/sqlite_errors.h"

#include <sqlite3.h>

namespace dbclient::sqlite {

// The library's message belongs to the last call on the handle; it only describes this failure
// when the handle still holds the same code. Otherwise the code's own wording is the truth.
std::string reasonFor(int rc, sqlite3* db) {
    std::string reason;
    if (db && sqlite3_extended_errcode(db) == rc) reason = sqlite3_errmsg(db);
    if (reason.empty()) reason = sqlite3_errstr(rc);
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            // Only reached after the busy timeout ran out.
            if (reason.find("locked") == std::string::npos) reason = "database is locked (" + reason + ")";
            break;
        case SQLITE_READONLY:
            if (reason.find("readonly") == std::string::npos)
                reason = "attempt to write a readonly database (" + reason + ")";
            // SQLite refuses to write to a file that is no longer where it was opened; say why.
            if (rc == SQLITE_READONLY_DBMOVED)
                reason += ": the database file was moved, replaced or deleted while it was open";
            break;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            if (reason.find("not a database") == std::string::npos &&
                reason.find("malformed") == std::string::npos)
                reason = "file is not a database or is damaged (" + reason + ")";
            break;
        default:
            break;
    }
    return reason;
}

bool succeeded(int rc) {
    return rc == SQLITE_OK || rc == SQLITE_ROW || rc == SQLITE_DONE;
}

SqliteFailure failureFor(int rc, sqlite3* db, const std::string& what) {
    return SqliteFailure(what + ": " + reasonFor(rc, db), rc);
}

}  // namespace dbclient::sqlite
