// The user's transaction on one connection, as the outcomes of BEGIN, COMMIT, ROLLBACK, a lost
// connection and a failure after which the server holds no transaction leave it.
#pragma once

#include <cstdint>

namespace dbclient {

enum class TransactionState {
    None,     // no transaction: each write commits on its own
    Open,     // BeginTrans succeeded and neither CommitTrans nor Rollback has ended it
    Lost,     // the server rolled it back while the user still believes it open
    InDoubt,  // the connection went while COMMIT was in flight: nobody knows whether it was committed
};

// Why a lost transaction was lost.
enum class TransactionLoss {
    Connection,  // the session ended, and the server rolls back what a session leaves open
    Server,      // the session stayed, but the server rolled the transaction back (deadlock, conflict)
};

// One state, changed in one place each: the database's BeginTrans, CommitTrans and Rollback, the
// database's operation that finds the server ended the transaction, and the connection that finds
// itself lost.
class TransactionTracker {
  public:
    TransactionState state() const { return state_; }
    // Meaningful while the state is Lost.
    TransactionLoss loss() const { return loss_; }
    // How often a transaction began or ended: what lives in one (a cursor) is gone when it changes.
    std::uint64_t changes() const { return changes_; }
    void begun() { set(TransactionState::Open); }
    void ended() { set(TransactionState::None); }
    void commitInDoubt() { set(TransactionState::InDoubt); }
    // A transaction the user still believes open went with the connection.
    void connectionLost() { lose(TransactionLoss::Connection); }
    // A transaction the user still believes open was rolled back by the server on its own.
    void rolledBackByServer() { lose(TransactionLoss::Server); }

  private:
    void lose(TransactionLoss loss) {
        if (state_ != TransactionState::Open) return;
        loss_ = loss;
        set(TransactionState::Lost);
    }
    void set(TransactionState state) {
        state_ = state;
        ++changes_;
    }

    TransactionState state_ = TransactionState::None;
    TransactionLoss loss_ = TransactionLoss::Connection;
    std::uint64_t changes_ = 0;
};

}  // namespace dbclient
