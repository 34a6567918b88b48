// Describing PostgreSQL schema objects from pg_catalog, a schema's catalog at a time.
#pragma once

#include <memory>
#include <string>

#include "dbclient/metadata.h"

namespace dbclient::postgres {

class PgConnection;

// Resolves `name` (a schema, an object of the search path, schema.object, the database) and
// describes it. Unknown or empty names throw PgServerFailure with SQLSTATE 42704.
std::shared_ptr<MetadataObject> describe(const std::shared_ptr<PgConnection>& connection,
                                         const std::string& name);

}  // namespace dbclient::postgres
