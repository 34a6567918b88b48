// Opening SQLite databases: file paths, file: URIs and bare names in the per-user data folder.
#pragma once

#include <memory>
#include <string>

#include "dbclient/database_name.h"
#include "dbclient/db_session.h"

namespace dbclient::sqlite {

// `kind` is one of the SQLite kinds of classifyDatabaseName. Throws Failure 440 naming the
// database and the reason; never creates a missing file, except the demo database "kolva".
std::shared_ptr<DbDatabase> open(const std::string& databaseName, DatabaseKind kind);

// The folder of bare names (NAME.db). The program sets it from its own data location; when it is
// empty, $XDG_DATA_HOME/kestrivane is used, else ~/.local/share/kestrivane.
void setDataFolder(std::string folder);
std::string dataFolder();

inline constexpr const char* kDemoDatabaseName = "kolva";

}  // namespace dbclient::sqlite
