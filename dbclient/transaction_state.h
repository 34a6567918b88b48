// The user's transaction on one connection, as the outcomes of BEGIN, COMMIT, ROLLBACK and a lost
// connection leave it.
#pragma once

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
    void begun() { state_ = TransactionState::Open; }
    void ended() { state_ = TransactionState::None; }
    void commitInDoubt() { state_ = TransactionState::InDoubt; }
    // A transaction the user still believes open went with the connection.
    void connectionLost() {
        if (state_ == TransactionState::Open) state_ = TransactionState::Lost;
    }

  private:
    TransactionState state_ = TransactionState::None;
};

}  // namespace dbclient
