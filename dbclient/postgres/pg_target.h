// Where a PostgreSQL connection text points, as a progress text names it ("127.0.0.1:5432").
#pragma once

#include <string>

namespace dbclient::postgres {

std::string signInTarget(const std::string& conninfo);

}  // namespace dbclient::postgres
