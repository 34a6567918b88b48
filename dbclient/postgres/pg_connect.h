// Opening PostgreSQL connections through libpq.
#pragma once

#include <memory>
#include <string>

#include "dbclient/database_name.h"
#include "dbclient/db_session.h"

namespace dbclient::postgres {

// `conninfo` is a libpq URI or keyword string. Non-empty user and password override what it
// names; empty ones leave libpq its own sources. On failure throws Failure 440 with libpq's
// explanation (never the password) and sets `serverErrorCode` (1017 for a refused sign-in).
std::shared_ptr<DbDatabase> open(const std::string& conninfo, const Credentials& credentials,
                                 int& serverErrorCode);

}  // namespace dbclient::postgres
