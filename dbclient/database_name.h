// Which backend a database name asks for, and the user/password split of a connect string.
#pragma once

#include <string>

namespace dbclient {

enum class DatabaseKind {
    PostgresUri,       // postgresql://… or postgres://…
    PostgresKeywords,  // host=db1 dbname=sales, service=sales
    MariaDbUri,        // mariadb://… or mysql://…
    SqliteUri,         // file:…
    SqlitePath,        // contains '/', or ends in .db, .sqlite, .sqlite3, .db3
    SqliteBareName,    // NAME.db in the per-user data folder
};

DatabaseKind classifyDatabaseName(const std::string& databaseName);

struct Credentials {
    std::string user;
    std::string password;
};

// "user/password": the user name is what stands before the first "/", the password the rest.
Credentials splitConnectString(const std::string& connectString);

}  // namespace dbclient
