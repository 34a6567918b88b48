/*
 * Parses a libpq connection text and reduces it to host and port for display.
 */
#include "dbclient/postgres/pg_target.h"

#include <string_view>

#include "dbclient/postgres/pg_handles.h"

namespace dbclient::postgres {

std::string signInTarget(const std::string& conninfo) {
    PgConninfoPtr options(PQconninfoParse(conninfo.c_str(), nullptr));
    std::string host;
    std::string port;
    // A text that does not parse gives null options, which skips the loop and leaves "localhost".
    for (const PQconninfoOption* o = options.get(); o && o->keyword; ++o) {
        const std::string_view keyword(o->keyword);
        if (keyword == "host" && o->val) host = o->val;
        // A host name wins over hostaddr whichever of them comes first.
        if (keyword == "hostaddr" && o->val && host.empty()) host = o->val;
        if (keyword == "port" && o->val) port = o->val;
    }
    if (host.empty()) host = "localhost";
    return port.empty() ? host : host + ":" + port;
}

}  // namespace dbclient::postgres
