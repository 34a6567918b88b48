// What the connected PostgreSQL server is: which one of several hosts, and whether it takes writes.
#pragma once

#include <string>

struct pg_conn;

namespace dbclient::postgres {

// "host:port" of the server the connection is signed in to, as libpq chose it from the hosts named.
std::string serverInUse(const pg_conn* conn);

// Whether the server is a hot standby. Servers from version 14 on say so at sign-in and whenever it
// changes, so no statement is needed to know.
bool isHotStandby(const pg_conn* conn);

// Throws the failure of a write refused because the server is read-only (asked again first, in case
// it was promoted since it last said), before any of the write is sent;
// its code is the one the server gives for a write in a read-only transaction (25006).
void refuseWriteOnStandby(pg_conn* conn, const std::string& what);

}  // namespace dbclient::postgres
