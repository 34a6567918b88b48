// The one place where Connector/C's outcomes become Failures and server error codes.
#pragma once

#include <string>

#include "dbclient/redact.h"
#include "failure/failure.h"

namespace dbclient::mariadb {

// What the program acts on, whatever the server's exact error number.
enum class ErrorKind {
    RefusedSignIn,   // 1045 and its relatives: wrong password, no such user
    ConnectionLost,  // the client could not reach the server, or lost it
    Conflict,        // deadlock, lock wait timeout
    Other,
};

ErrorKind classify(unsigned int errorNumber);

// The code DbDatabase::ServerErrorCode reports: 1017 for a refused sign-in, else the server's or
// the client library's own error number (never 0 for an error).
int serverErrorCode(unsigned int errorNumber);

// A failure of the component (440) that the server or Connector/C reported, with its number.
// `sent`: the statement had reached the server, so when the connection went, what it did is not
// known.
struct ServerFailure : Failure {
    unsigned int errorNumber;
    ErrorKind kind;
    bool sent = true;
    ServerFailure(std::string message, unsigned int errorNumber)
        : Failure(failures::kComponent, std::move(message)),
          errorNumber(errorNumber),
          kind(classify(errorNumber)) {}
    int serverErrorCode() const { return mariadb::serverErrorCode(errorNumber); }
};

// "what: the library's text", the failure for a statement or connection that went wrong.
ServerFailure failure(const std::string& what, unsigned int errorNumber, const char* text);

using dbclient::redact;

}  // namespace dbclient::mariadb
