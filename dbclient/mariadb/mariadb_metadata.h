// Metadata of a MariaDB server from information_schema, read in bulk per database.
#pragma once

#include <memory>
#include <string>

#include "dbclient/metadata.h"

namespace dbclient::mariadb {

class Connection;

// Describes the schema object named `name` (see resolveName); throws ServerFailure when there is none.
std::shared_ptr<MetadataObject> describe(const std::shared_ptr<Connection>& connection,
                                         const std::string& name);

}  // namespace dbclient::mariadb
