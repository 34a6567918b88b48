// Which schema object a typed name means, found with bound values only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dbclient/mariadb/mariadb_names.h"

namespace dbclient::mariadb {

class Connection;

struct ResolvedName {
    enum class Kind { Database, Schema, Relation, Routine };
    Kind kind = Kind::Database;
    std::string schema;  // canonical spelling
    std::string name;    // canonical spelling (the schema's own name for a schema)
    std::string type;    // TABLE_TYPE or ROUTINE_TYPE as the server gives it
};

std::optional<ResolvedName> resolveName(const Connection& connection, const std::string& name);

// A table or view of `schema` (the current database when empty) spelt as `parts` say, under the
// server's rules for table names.
std::optional<ResolvedName> findRelation(const Connection& connection, const std::vector<NamePart>& parts);

}  // namespace dbclient::mariadb
