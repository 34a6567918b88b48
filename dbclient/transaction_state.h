// The user's transaction on one connection, as the outcomes of BEGIN, COMMIT, ROLLBACK and a lost
// connection leave it.
#pragma once

#include <cstdint>

namespace dbclient {

enum class TransactionState {
    None,     // no transaction: each write commits on its own
    Open,     // BeginTrans succeeded and neither CommitTrans nor Rollback has ended it
    Lost,     // the connection went while it was open: the server rolled it back
    InDoubt,  // the connection went while COMMIT was in flight: nobody knows whether it was committed
};

// One state, changed in one place each: the database's BeginTrans, CommitTrans and Rollback, and the
// connection that finds itself lost.
class TransactionTracker {
  public:
    TransactionState state() const { return state_; }
    // How often a transaction began or ended: what lives in one (a cursor) is gone when it changes.
    std::uint64_t changes() const { return changes_; }
    void begun() { set(TransactionState::Open); }
    void ended() { set(TransactionState::None); }
    void commitInDoubt() { set(TransactionState::InDoubt); }
    // A transaction the user still believes open went with the connection.
    void connectionLost() {
        if (state_ == TransactionState::Open) set(TransactionState::Lost);
    }

  private:
    void set(TransactionState state) {
        state_ = state;
        ++changes_;
    }

    TransactionState state_ = TransactionState::None;
    std::uint64_t changes_ = 0;
};

}  // namespace dbclient
