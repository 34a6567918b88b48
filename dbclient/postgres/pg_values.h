// Values between libpq's text form and the component's Value.
#pragma once

#include <libpq-fe.h>

#include "dbclient/postgres/pg_connection.h"
#include "dbclient/value.h"

namespace dbclient::postgres {

// Field `column` of `row`: integers, floats, truth values and bytes keep their kind; every other
// type (numeric, dates, text ...) is the server's text form. NULL stays distinct from "".
Value readValue(const PGresult* result, int row, int column);
// The same from a value's text form (NUL-terminated) and its type.
Value readValue(const char* text, std::size_t length, Oid type);

// A value bound as a parameter: NULL as NULL, bytes in binary form, the rest in text form.
PgParam toParam(const Value& value);

}  // namespace dbclient::postgres
