#include "dbclient/mariadb/mariadb_conflict.h"

#include "dbclient/mariadb/mariadb_connection.h"
#include "dbclient/mariadb/mariadb_errors.h"

namespace dbclient::mariadb {

namespace {

// ER_LOCK_DEADLOCK, which Galera also gives for a failed certification.
constexpr unsigned int kDeadlock = 1213;

}  // namespace

void throwIfRowConflict(const Connection& connection, const ServerFailure& failure, const std::string& what,
                        ConflictIn where) {
    if (failure.errorNumber != kDeadlock) return;
    // An error reply carries no transaction status, so the connection still believes the rolled
    // back transaction open. A ROLLBACK, with nothing left to roll back, brings the server's status.
    try {
        connection.command("ROLLBACK", "cannot read the transaction state");
    } catch (const Failure&) {
        // The connection is gone; the next statement finds that and reconnects.
    }
    std::string text = what + ": the row was changed by someone else at the same time";
    if (where == ConflictIn::OwnWrite) text += "; the server rolled back the change, so nothing was written";
    if (where == ConflictIn::Commit)
        text +=
            "; the server rolled back the transaction, so nothing done since Begin Transcation was written";
    throw ServerFailure(std::move(text), failure.errorNumber);
}

}  // namespace dbclient::mariadb
