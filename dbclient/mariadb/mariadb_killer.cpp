#include "dbclient/mariadb/mariadb_killer.h"

#include "dbclient/mariadb/mariadb_connect.h"
#include "dbclient/mariadb/mariadb_database.h"

namespace dbclient::mariadb {

Connection::Killer killerFor(const std::string& databaseName, const Credentials& credentials) {
    // The same name and sign-in, TLS and timeouts included: the second session is as safe as the first.
    return [databaseName, credentials](unsigned long threadId) {
        int code = 0;
        const auto killer = std::dynamic_pointer_cast<MariaDbDatabase>(open(databaseName, credentials, code));
        if (killer) killer->connection()->command("KILL QUERY " + std::to_string(threadId), "cannot cancel");
    };
}

}  // namespace dbclient::mariadb
