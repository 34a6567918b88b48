// Whether a query of the user's orders its own rows: behind a pooler its pages are read by
// statements of their own, which must keep the order the query asks for.
#pragma once

#include <string_view>

namespace dbclient::postgres {

// True when `sql` has an ORDER BY outside any parentheses, string, quoted name or comment, as
// PostgreSQL reads them (dollar quotes and nested comments included).
bool ordersItsRows(std::string_view sql);

}  // namespace dbclient::postgres
