// The words for a transaction the server rolled back while the user still believes it open, and
// the refusal of a write made in such a transaction.
#pragma once

#include <string>

#include "dbclient/lost_connection.h"
#include "dbclient/transaction_state.h"
#include "failure/failure.h"

namespace dbclient {

inline constexpr const char* kRolledBackByServer =
    "the server rolled back the open transaction, and with it everything done since Begin Transcation; "
    "press Rollback Transcation to end it";

// Throws the refusal of a write while the user's transaction is lost: outside it the write would be
// committed on its own, which is not what the user, still thinking in that transaction, asked for.
// Returns when the transaction is not lost.
inline void refuseWriteInLostTransaction(const TransactionTracker& transaction, const std::string& what) {
    if (transaction.state() != TransactionState::Lost) return;
    if (transaction.loss() == TransactionLoss::Connection)
        throw failures::component(what + kWriteAfterLostTransaction);
    throw failures::component(what +
                              ": the server rolled back everything done since the transaction began, so "
                              "nothing was written; press Rollback Transcation before changing rows");
}

}  // namespace dbclient
