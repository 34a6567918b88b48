/*
 * Applies the shared identifier and statement readers with MariaDB's dialect, giving readNameChain
 * the largest possible size so that the number of parts is not restricted here.
 */
#include "dbclient/mariadb/mariadb_names.h"

#include <limits>

namespace dbclient::mariadb {

std::optional<std::vector<NamePart>> splitName(const std::string& name) {
    return readNameChain(name, kMariaDbDialect, std::numeric_limits<std::size_t>::max());
}

std::optional<std::vector<NamePart>> tableOfSelectAll(const std::string& sql) {
    return dbclient::tableOfSelectAll(sql, kMariaDbDialect);
}

}  // namespace dbclient::mariadb
