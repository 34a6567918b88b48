// Describing PostgreSQL schema objects from pg_catalog, a schema's catalog at a time.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "dbclient/metadata.h"
#include "dbclient/postgres/pg_table_info.h"

namespace dbclient::postgres {

class PgConnection;

// Resolves `name` (a schema, an object of the search path, schema.object, the database) and
// describes it. Unknown or empty names throw PgServerFailure with SQLSTATE 42704. For a relation,
// `table` gets what a record set over it would look up, read in the same round trip; else nullopt.
std::shared_ptr<MetadataObject> describe(const std::shared_ptr<PgConnection>& connection,
                                         const std::string& name, std::optional<TableInfo>& table);

}  // namespace dbclient::postgres
