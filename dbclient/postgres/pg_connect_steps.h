// The steps of opening a PostgreSQL session that more than the sign-in takes.
#pragma once

#include <functional>

#include "dbclient/postgres/pg_handles.h"

namespace dbclient::postgres {

// Drives a started connection to its end within its connect_timeout; false when it failed, or
// when `stop` (looked at a few times a second) said to give up. `timedOut`, when given, tells
// whether it gave up because the connect_timeout ran out, which libpq's message does not say.
bool finishConnect(PGconn* conn, const std::function<bool()>& stop = {}, bool* timedOut = nullptr);

// The connect_timeout libpq settled on for `conn`, in seconds; 0 waits for ever.
int connectTimeout(PGconn* conn);

// Starts a second session on the server `live` is connected to, signed in as it is, without
// waiting: PQconnectPoll takes it on. Null when it could not even start.
PgConnPtr startBeside(PGconn* live);

}  // namespace dbclient::postgres
