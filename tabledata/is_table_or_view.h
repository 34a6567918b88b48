// The check that a name describes a table or a view, with its own messages.
#pragma once

#include <memory>
#include <string>

#include "dbclient/db_session.h"

namespace Module1 {

// True for a table or a view. Otherwise shows "<name> is not a table or a view", or the text of the
// failure that stopped the check, and returns false.
bool IsTableOrView(std::shared_ptr<dbclient::DbDatabase>& database, const std::string& name);

}  // namespace Module1

namespace tabledata {

// The same check, giving the object the database resolved (nullptr when the check failed, after
// its message), so that the caller opens exactly what was checked.
std::shared_ptr<dbclient::MetadataObject> checkTableOrView(std::shared_ptr<dbclient::DbDatabase>& database,
                                                           const std::string& name);

}  // namespace tabledata
