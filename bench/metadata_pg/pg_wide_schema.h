// Makes the wide benchmark schema in a PostgreSQL database, once per generator version.
#pragma once

#include <libpq-fe.h>

#include <string>

namespace bench {

struct WideShape {
    int tables = 10000;
    int columnsPerTable = 10;
    int views = 500;
};

// Creates schema `schema` with the shape's tables and views unless it is already there with the
// same shape and generator version. Returns true when it made the schema now.
bool ensureWideSchema(PGconn* conn, const std::string& schema, const WideShape& shape);

}  // namespace bench
