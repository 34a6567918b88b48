// Making a lost connection again from the list of hosts the database name gave.
#include "dbclient/mariadb/mariadb_connection.h"

namespace dbclient::mariadb {

bool Connection::signInAgain() const {
    try {
        auto [conn, reached] = reopen_();
        // A connection made over TLS is never made again in plain text.
        if (tls_ && !mysql_get_ssl_cipher(conn.get())) return false;
        conn_ = std::move(conn);
        label_ = std::move(reached);
        noteSession();
        return true;
    } catch (const ServerFailure&) {
        // No host answered: the old handle stays, with the loss as its last error.
        return false;
    }
}

}  // namespace dbclient::mariadb
