#include "dbclient/postgres/pg_server_role.h"

#include <libpq-fe.h>

#include <string_view>

#include "dbclient/postgres/pg_errors.h"
#include "dbclient/postgres/pg_handles.h"

namespace dbclient::postgres {

std::string serverInUse(const pg_conn* conn) {
    const char* host = PQhost(conn);
    const char* port = PQport(conn);
    std::string name = host && *host ? host : "the local server";
    if (name.find(':') != std::string::npos) name = "[" + name + "]";
    if (port && *port) name += std::string(":") + port;
    return name;
}

bool isHotStandby(const pg_conn* conn) {
    const char* value = PQparameterStatus(conn, "in_hot_standby");
    return value && std::string_view(value) == "on";
}

void refuseWriteOnStandby(pg_conn* conn, const std::string& what) {
    if (!isHotStandby(conn)) return;
    // A standby promoted since its last reply says so only in its next one: an empty query asks
    // for that reply without sending any SQL.
    const PgResultPtr reply(PQexec(conn, ""));
    if (!isHotStandby(conn)) return;
    throw PgServerFailure(what + ": the server " + serverInUse(conn) +
                              " is read-only (a hot standby), so nothing was sent; connect to the primary "
                              "to change rows",
                          "25006", PgErrorKind::Other);
}

}  // namespace dbclient::postgres
