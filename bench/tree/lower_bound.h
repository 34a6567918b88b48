// The least a database's C API needs to hand over the facts the schema tree shows, on a connection
// of its own: no walk can be faster than this.
#pragma once

#include <string>

namespace bench {

struct LowerBound {
    double seconds = 0;
    std::string route;  // which read was the fastest
};

// SQLite: the best of `runs` for each route, and the fastest route: every column of every table and
// view through one pragma join; and one read of sqlite_schema, which makes SQLite parse the whole
// schema it must know to describe it.
LowerBound sqliteLowerBound(const std::string& path, const std::string& schema, int runs = 3);

// PostgreSQL: the best of `runs` of one query of every table's and view's columns (name, type,
// nullability, default) in `schema`, over libpq, including the sign-in.
LowerBound postgresLowerBound(const std::string& conninfo, const std::string& schema, int runs = 3);

}  // namespace bench
