// When a schema's catalog is read sooner with a second session beside the user's.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace dbclient::postgres {

// A schema's relations (its rows of pg_class) are counted up to this many: enough to place any
// schema against the rule below on a link where it could pay.
inline constexpr std::int64_t kRelationsCounted = 40000;

// The second session reads the rest of the catalog while the first reads the columns, but signing
// it in costs what the user's sign-in cost, about six round trips of the link and the server's
// start of a session: it pays only when the columns take longer than that. `signIn` is how long
// the user's sign-in took, `turn` the connection's quickest statement so far; without either,
// nothing is known of the link, and one session reads.
bool secondSessionPays(std::int64_t relations, std::optional<std::chrono::microseconds> signIn,
                       std::optional<std::chrono::microseconds> turn);

}  // namespace dbclient::postgres
