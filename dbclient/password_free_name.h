// A database name fit to keep: the same name with any password it spells out left out.
#pragma once

#include <string>

namespace dbclient {

// `databaseName` without the password of a URI's user part ("user:secret@host"), without a
// "password" query parameter, and without a "password=" keyword of a keyword string; any other
// name is returned as it stands.
std::string passwordFreeName(const std::string& databaseName);

}  // namespace dbclient
