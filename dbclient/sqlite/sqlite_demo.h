// The demo database "kolva": made from the built-in script the first time it is asked for.
#pragma once

#include <string>

namespace dbclient::sqlite {

// Makes `path` from the demo script unless it exists. Safe against an interrupted first start:
// the database is built under a temporary name and renamed into place when complete.
void ensureDemoDatabase(const std::string& path);

}  // namespace dbclient::sqlite
