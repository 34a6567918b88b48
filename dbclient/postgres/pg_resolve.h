// Which catalog object a typed name means, found with bound parameters only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dbclient::postgres {

class PgConnection;

struct ResolvedName {
    enum class Kind { Database, Schema, Relation, Type, Routine };
    Kind kind = Kind::Database;
    std::string schema;  // canonical spelling
    std::string name;    // canonical spelling (the schema's own name for a schema)
    std::string oid;     // of the object, as text; the schema's oid for a schema
    // A schema's relations, counted up to kRelationsCounted (pg_second_session.h).
    std::optional<std::int64_t> relations;
};

std::optional<ResolvedName> resolveName(const PgConnection& connection, const std::string& name);

}  // namespace dbclient::postgres
