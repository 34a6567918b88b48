// A write that lost against another one on the same row at the same time.
#pragma once

#include <string>

namespace dbclient::mariadb {

class Connection;
struct ServerFailure;

// Throws the failure the user is shown when `failure` is a deadlock: in a Galera cluster also a
// commit that failed certification because another node wrote the row first. The server has rolled
// back the whole transaction then; `own` says it was only the write's own one. Otherwise returns.
void throwIfRowConflict(const Connection& connection, const ServerFailure& failure, const std::string& what,
                        bool own);

}  // namespace dbclient::mariadb
