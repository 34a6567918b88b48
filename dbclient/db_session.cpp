#include "dbclient/db_session.h"

#include "dbclient/database_name.h"
#include "dbclient/mariadb/mariadb_connect.h"
#include "dbclient/postgres/pg_connect.h"
#include "dbclient/sqlite/sqlite_connect.h"
#include "failure/failure.h"

namespace dbclient {

std::shared_ptr<DbDatabase> DbSession::Connect(const std::string& databaseName,
                                               const std::string& connectString, std::int32_t /*options*/) {
    serverErrorCode_ = 0;
    const DatabaseKind kind = classifyDatabaseName(databaseName);
    switch (kind) {
        case DatabaseKind::PostgresUri:
        case DatabaseKind::PostgresKeywords:
            return postgres::open(databaseName, splitConnectString(connectString), serverErrorCode_);
        case DatabaseKind::MariaDbUri:
            return mariadb::open(databaseName, splitConnectString(connectString), serverErrorCode_);
        case DatabaseKind::SqliteUri:
        case DatabaseKind::SqlitePath:
        case DatabaseKind::SqliteBareName:
            try {
                return sqlite::open(databaseName, kind);
            } catch (const Failure&) {
                serverErrorCode_ = -1;
                throw;
            }
    }
    throw failures::component("unknown kind of database name");
}

std::shared_ptr<DbSession> CreateObject(const std::string& progId) {
    if (progId == "VexmarInProcServer.XVexSession") return std::make_shared<DbSession>();
    throw Failure(429,
                  "ActiveX component can't create object: no component is registered as \"" + progId + "\"");
}

}  // namespace dbclient
