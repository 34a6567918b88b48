// A write that lost against another one on the same row at the same time.
#pragma once

#include <string>

namespace dbclient::mariadb {

class Connection;
struct ServerFailure;

// Where the conflicting statement ran; the server has rolled back the whole transaction it ran in.
enum class ConflictIn {
    OwnWrite,          // a write's own transaction: only the write is undone
    UsersTransaction,  // a write inside the user's transaction: what became of it the database says
    Commit,            // the user's COMMIT
};

// Throws the failure the user is shown when `failure` is a deadlock: in a Galera cluster also a
// write or commit that failed certification because another node wrote the row first. Otherwise
// returns.
void throwIfRowConflict(const Connection& connection, const ServerFailure& failure, const std::string& what,
                        ConflictIn where);

}  // namespace dbclient::mariadb
