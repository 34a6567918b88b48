/*
 * Turns the error numbers of the server and of Connector/C into the few kinds the program acts on,
 * and into the code it reports. A ServerFailure classifies its number once, when it is
 * constructed, and computes the reported code when asked.
 */
#include "dbclient/mariadb/mariadb_errors.h"

#include "dbclient/db_session.h"

namespace dbclient::mariadb {

namespace {

// Server error numbers (mysqld_error.h) and client ones (errmsg.h) that the program acts on.
constexpr unsigned int kAccessDenied = 1045, kAccessDeniedNoPassword = 1698, kPasswordExpired = 1862,
                       kLockWaitTimeout = 1205, kDeadlock = 1213, kConnectionError = 2002,
                       kConnHostError = 2003, kUnknownHost = 2005, kServerGone = 2006, kServerLost = 2013,
                       kServerLostExtended = 2055;

}  // namespace

// Numbers not listed here, 0 among them, come out as Other.
ErrorKind classify(unsigned int errorNumber) {
    switch (errorNumber) {
        case kAccessDenied:
        case kAccessDeniedNoPassword:
        case kPasswordExpired:
            return ErrorKind::RefusedSignIn;
        case kConnectionError:
        case kConnHostError:
        case kUnknownHost:
        case kServerGone:
        case kServerLost:
        case kServerLostExtended:
            return ErrorKind::ConnectionLost;
        case kLockWaitTimeout:
        case kDeadlock:
            return ErrorKind::Conflict;
        default:
            return ErrorKind::Other;
    }
}

// For example, 1045 and 1698 both give kRefusedSignIn, 1213 stays 1213, and 0, an error without a
// number, becomes 2003.
int serverErrorCode(unsigned int errorNumber) {
    if (classify(errorNumber) == ErrorKind::RefusedSignIn) return kRefusedSignIn;
    return errorNumber == 0 ? kConnHostError : static_cast<int>(errorNumber);
}

// A null or empty text leaves the message as `what` alone, without a dangling colon. The failure
// is returned, not thrown, with sent still true, so a caller that knows the statement did not go
// out has to clear the flag.
ServerFailure failure(const std::string& what, unsigned int errorNumber, const char* text) {
    std::string message = what;
    if (text && *text) message += std::string(": ") + text;
    return ServerFailure(std::move(message), errorNumber);
}

}  // namespace dbclient::mariadb
