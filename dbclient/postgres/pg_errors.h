// The one place where libpq's outcomes become Failures and server error codes.
#pragma once

#include <string>
#include <string_view>

#include "dbclient/redact.h"
#include "failure/failure.h"

struct pg_result;
struct pg_conn;

namespace dbclient::postgres {

// What the program acts on, whatever the server's exact SQLSTATE.
enum class PgErrorKind {
    RefusedSignIn,   // class 28: wrong password, no pg_hba entry, no such role
    ConnectionLost,  // class 08, or the connection went bad
    Conflict,        // serialization failure, deadlock, a row changed by someone else
    Other,
};

PgErrorKind classify(std::string_view sqlstate);

// PostgreSQL's own packing of a five-character SQLSTATE into an integer; 0 for "00000" or none.
int packSqlstate(std::string_view sqlstate);

// The code DbDatabase::ServerErrorCode reports for a server error with this SQLSTATE: 1017 for a
// refused sign-in, else the packed SQLSTATE (never 0 for an error).
int serverErrorCode(std::string_view sqlstate);

// A failure of the component (440) that the server or libpq reported, with its SQLSTATE (empty when
// libpq failed on its own side, as for a lost connection).
struct PgServerFailure : Failure {
    std::string sqlstate;
    PgErrorKind kind;
    PgServerFailure(std::string message, std::string sqlstate, PgErrorKind kind)
        : Failure(failures::kComponent, std::move(message)), sqlstate(std::move(sqlstate)), kind(kind) {}
    int serverErrorCode() const;
};

// The connection to the server went away under a statement. `sent`: the statement had reached the
// wire, so what it did is known only from the transaction it ran in. `transactionLost`: the user's
// open transaction went with it (the server rolls back a transaction whose session ends).
struct PgLostConnection : PgServerFailure {
    bool sent;
    bool transactionLost;
    PgLostConnection(std::string message, bool sent, bool transactionLost)
        : PgServerFailure(std::move(message), "08006", PgErrorKind::ConnectionLost),
          sent(sent),
          transactionLost(transactionLost) {}
};

// Throws PgServerFailure, naming `what`, unless `result` is a success (PGRES_COMMAND_OK,
// PGRES_TUPLES_OK). A null result is libpq's own failure (out of memory, connection gone).
void check(const pg_result* result, const pg_conn* conn, const std::string& what);

// Reads "SEVERITY:  XXXXX: text" (libpq's verbose form) into the SQLSTATE and the text without it and
// without the location line. Returns the SQLSTATE or an empty string.
std::string splitVerboseMessage(const std::string& message, std::string& text);

using dbclient::redact;

}  // namespace dbclient::postgres
