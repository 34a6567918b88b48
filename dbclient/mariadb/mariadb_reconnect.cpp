// How a Connection finds that its server went away and makes the connection again.
#include <poll.h>

#include "dbclient/mariadb/mariadb_connection.h"
#include "dbclient/mariadb/mariadb_errors.h"

namespace dbclient::mariadb {

namespace {

// Connector/C's CR_SERVER_LOST.
constexpr unsigned int kServerLost = 2013;

}  // namespace

bool Connection::foundLost() const {
    const auto fd = mysql_get_socket(conn_.get());
    if (fd == MARIADB_INVALID_SOCKET) return true;
    // Between statements the server sends nothing; anything waiting is its farewell or the end
    // of the stream.
    pollfd idle{static_cast<int>(fd), POLLIN, 0};
    return ::poll(&idle, 1, 0) > 0;
}

void Connection::reconnect() const {
    if (!reopen_) throw ServerFailure("nothing to sign in again with", kServerLost);
    auto [conn, reached] = reopen_();
    conn_ = std::move(conn);
    label_ = std::move(reached);
}

void Connection::prepareToSend(const std::string& what) const {
    if (!foundLost()) return;
    // The status of the last reply the old server sent.
    const bool inTransactionBefore = inTransaction();
    const std::string lost =
        what + ": the connection to the server " + label_ + " was lost" +
        (inTransactionBefore ? ", and with it the open transaction: the server rolled it back, so nothing "
                               "done since BeginTrans was committed"
                             : "");
    try {
        reconnect();
    } catch (const ServerFailure& failure) {
        throw ServerFailure(lost + "; it could not be made again: " + failure.message, failure.errorNumber);
    }
    // Nothing of the statement was sent, so it goes to the new connection, unless it belonged to
    // the transaction that went with the old one.
    if (inTransactionBefore) throw ServerFailure(lost + "; connected again, now to " + label_, kServerLost);
}

}  // namespace dbclient::mariadb
