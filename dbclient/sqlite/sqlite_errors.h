// Turning SQLite result codes into the component's failures, in one place.
#pragma once

#include <string>

#include "failure/failure.h"

struct sqlite3;

namespace dbclient::sqlite {

// The failure for a result code of a call on `db` (may be null): "<what>: <reason>".
Failure failureFor(int rc, sqlite3* db, const std::string& what);

// The reason alone, as failureFor words it.
std::string reasonFor(int rc, sqlite3* db);

// True for the codes that mean success (OK, ROW, DONE).
bool succeeded(int rc);

}  // namespace dbclient::sqlite
