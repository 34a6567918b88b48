// KILL QUERY for a MariaDB connection: a second session, opened as the first one was, that asks
// the server to stop the first one's statement.
#pragma once

#include <string>

#include "dbclient/database_name.h"
#include "dbclient/mariadb/mariadb_connection.h"

namespace dbclient::mariadb {

Connection::Killer killerFor(const std::string& databaseName, const Credentials& credentials);

}  // namespace dbclient::mariadb
