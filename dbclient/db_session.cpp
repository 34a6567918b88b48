/*
 * Turns a database name and a connect string into an open database of the matching backend.
 * Connect classifies the name once, and that kind then picks both the backend to open and the
 * words shown while waiting. With a waiter installed the open is handed to the threaded database
 * as a callback; otherwise it runs directly in the call. Either way the error code goes out
 * through a reference, while the failure itself travels as an exception.
 */
#include "dbclient/db_session.h"

#include "dbclient/database_name.h"
#include "dbclient/mariadb/mariadb_connect.h"
#include "dbclient/mariadb/mariadb_uri.h"
#include "dbclient/postgres/pg_connect.h"
#include "dbclient/postgres/pg_target.h"
#include "dbclient/sqlite/sqlite_connect.h"
#include "dbclient/threaded/threaded_database.h"
#include "failure/failure.h"

namespace dbclient {

namespace {

// The credentials go to the server backends only; SQLite is opened by name and kind.
std::shared_ptr<DbDatabase> openBackend(DatabaseKind kind, const std::string& databaseName,
                                        const Credentials& credentials, int& serverErrorCode) {
    switch (kind) {
        case DatabaseKind::PostgresUri:
        case DatabaseKind::PostgresKeywords:
            return postgres::open(databaseName, credentials, serverErrorCode);
        case DatabaseKind::MariaDbUri:
            return mariadb::open(databaseName, credentials, serverErrorCode);
        case DatabaseKind::SqliteUri:
        case DatabaseKind::SqlitePath:
        case DatabaseKind::SqliteBareName:
            try {
                return sqlite::open(databaseName, kind);
            } catch (const Failure&) {
                // The SQLite open has no error code parameter, so a failure is given its nonzero
                // code here before it goes on to the caller.
                serverErrorCode = -1;
                throw;
            }
    }
    // Every kind returns or throws above, so this is reached only by a value outside the enum.
    throw failures::component("unknown kind of database name");
}

std::string signingIn(DatabaseKind kind, const std::string& databaseName) {
    switch (kind) {
        case DatabaseKind::PostgresUri:
        case DatabaseKind::PostgresKeywords:
            return "Signing in to " + postgres::signInTarget(databaseName);
        case DatabaseKind::MariaDbUri:
            try {
                return "Signing in to " + mariadb::parseDatabaseUri(databaseName).label();
            } catch (const Failure&) {
                // The name is parsed here just for its label. Swallowing the failure lets the open
                // go ahead and report the bad name through its own error path.
                return "Signing in";  // the open says what is wrong with the name
            }
        default:
            return "Opening " + databaseName;
    }
}

}  // namespace

std::shared_ptr<DbDatabase> DbSession::Connect(const std::string& databaseName,
                                               const std::string& connectString, std::int32_t /*options*/) {
    // Cleared first, so a code left by an earlier Connect on this session cannot be read as the
    // result of this one.
    serverErrorCode_ = 0;
    const DatabaseKind kind = classifyDatabaseName(databaseName);
    const Credentials credentials = splitConnectString(connectString);
    if (auto waiter = threaded::installedWaiter())
        return threaded::ThreadedDatabase::connect(
            std::move(waiter), signingIn(kind, databaseName),
            [kind, databaseName, credentials](int& code) {
                // The callback holds its own copies of the kind, name and credentials, so it does
                // not depend on the caller's strings. It writes to the code it is given, not to
                // the session's member.
                return openBackend(kind, databaseName, credentials, code);
            },
            serverErrorCode_);
    return openBackend(kind, databaseName, credentials, serverErrorCode_);
}

// The ProgID must match exactly, including case. Each call makes a separate session with its own
// error code.
std::shared_ptr<DbSession> CreateObject(const std::string& progId) {
    if (progId == "VexmarInProcServer.XVexSession") return std::make_shared<DbSession>();
    throw Failure(429,
                  "ActiveX component can't create object: no component is registered as \"" + progId + "\"");
}

}  // namespace dbclient
