// One statement of the user's own, run as typed: what it gave, or where the server refused it.
#pragma once

#include <cstdint>
#include <string>

#include "failure/failure.h"

namespace dbclient {

struct StatementOutcome {
    bool returnsRows = false;       // nothing was run: the statement is opened as a record set
    std::int64_t rowsChanged = -1;  // -1 when the server does not say
};

// The server refused the statement; `position` is the byte offset into its text that the server
// named, -1 when it named none.
struct StatementFailure : Failure {
    std::int64_t position;
    StatementFailure(std::string message, std::int64_t position)
        : Failure(failures::kComponent, std::move(message)), position(position) {}
};

}  // namespace dbclient
