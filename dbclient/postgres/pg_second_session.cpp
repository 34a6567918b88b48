#include "dbclient/postgres/pg_second_session.h"

#include <algorithm>

namespace dbclient::postgres {

namespace {

using std::chrono::microseconds;

// Measured on the test server over loopback and through the delaying proxy (bench/tree/README.md):
// the columns of a relation on the server's parallel workers, streamed and built here; a second
// session's sign-in beside the round trips (TLS offered, SCRAM); and its round trips.
constexpr double kColumnsPerRelationUs = 5.0;
constexpr microseconds kSessionStart{8000};
constexpr int kSignInTurns = 6;

}  // namespace

bool secondSessionPays(std::int64_t relations, std::optional<microseconds> signIn,
                       std::optional<microseconds> turn) {
    // Both are at most what a sign-in costs: the first also paid for what a process does once
    // (TLS set up, files read), the second counts a little of the server's work in each turn.
    std::optional<microseconds> cost = signIn;
    if (turn) cost = std::min(cost.value_or(microseconds::max()), kSessionStart + kSignInTurns * *turn);
    if (!cost) return false;
    return static_cast<double>(relations) * kColumnsPerRelationUs > static_cast<double>(cost->count());
}

}  // namespace dbclient::postgres
