// The words for a connection that went away under a statement, the same on every server.
#pragma once

namespace dbclient {

inline constexpr const char* kConnectionLost = "the connection to the server was lost";
inline constexpr const char* kTransactionLost =
    "the connection to the server was lost, and with it the open transaction: the server rolled it back, "
    "so nothing done since Begin Transcation was committed";
// Outside the lost transaction a write would be committed on its own, which is not what the user,
// still thinking in that transaction, asked for.
inline constexpr const char* kWriteAfterLostTransaction =
    ": the open transaction was lost with the connection to the server and rolled back by the server; end "
    "it with Rollback Transcation (or Begin Transcation for a new one) before changing rows";

}  // namespace dbclient
