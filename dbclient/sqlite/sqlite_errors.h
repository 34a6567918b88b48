// Turning SQLite result codes into the component's failures, in one place.
#pragma once

#include <string>

#include "failure/failure.h"

struct sqlite3;

namespace dbclient::sqlite {

// A failure of the component (440) that SQLite reported, with its extended result code.
struct SqliteFailure : Failure {
    int resultCode;
    SqliteFailure(std::string message, int resultCode)
        : Failure(failures::kComponent, std::move(message)), resultCode(resultCode) {}
};

// The failure for a result code of a call on `db` (may be null): "<what>: <reason>".
SqliteFailure failureFor(int rc, sqlite3* db, const std::string& what);

// The reason alone, as failureFor words it.
std::string reasonFor(int rc, sqlite3* db);

// True for the codes that mean success (OK, ROW, DONE).
bool succeeded(int rc);

}  // namespace dbclient::sqlite
