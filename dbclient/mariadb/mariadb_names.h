// Reading names as MariaDB does: `quoted` parts exact (a double-quoted part too), bare parts as typed.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dbclient/identifier_reader.h"

namespace dbclient::mariadb {

using dbclient::NamePart;

// Splits `name` into dot-separated identifier parts (spaces allowed around the dots); nullopt when
// it is not a well-formed identifier chain.
std::optional<std::vector<NamePart>> splitName(const std::string& name);

// "select * from NAME" with NAME one identifier or schema.identifier: its parts; nullopt for any
// other SQL.
std::optional<std::vector<NamePart>> tableOfSelectAll(const std::string& sql);

}  // namespace dbclient::mariadb
