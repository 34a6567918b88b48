// Opening MariaDB and MySQL connections through Connector/C.
#pragma once

#include <memory>
#include <string>

#include "dbclient/database_name.h"
#include "dbclient/db_session.h"

namespace dbclient::mariadb {

// `databaseName` is a mariadb:// or mysql:// name. Non-empty user and password override what it
// names. On failure throws Failure 440 with the library's explanation (never the password) and
// sets `serverErrorCode` (1017 for a refused sign-in).
std::shared_ptr<DbDatabase> open(const std::string& databaseName, const Credentials& credentials,
                                 int& serverErrorCode);

}  // namespace dbclient::mariadb
