// Recognises the one statement the program composes: "select * from " and one table name.
#pragma once

#include <optional>
#include <string>

namespace dbclient::postgres {

// The name in `sql` as PostgreSQL would read it (quoted parts kept, bare parts folded), as one
// identifier chain in quoted form ready for to_regclass; nullopt for any other SQL.
std::optional<std::string> tableOfSelectAll(const std::string& sql);

}  // namespace dbclient::postgres
