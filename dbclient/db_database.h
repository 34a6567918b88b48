// A connected database: the operations the program calls, the ServerErrorCode rule and the
// transaction's state, written once; each backend supplies the do-operations and reads its failures.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "dbclient/metadata.h"
#include "dbclient/record_set.h"
#include "dbclient/row_view.h"
#include "dbclient/statement.h"
#include "dbclient/transaction_state.h"
#include "failure/failure.h"

namespace dbclient {

// How far a statement had gone when its connection turned out lost.
enum class ConnectionLoss {
    None,           // the connection is fine, or the failure had nothing to do with it
    BeforeSending,  // nothing reached the server
    AfterSending,   // the statement may have been carried out before the connection went
};

class DbDatabase {
  public:
    virtual ~DbDatabase() = default;

    void ResetServerError() { serverErrorCode_ = 0; }
    // 0 unless the last operation of this database (or of one of its record sets) failed.
    int ServerErrorCode() const { return serverErrorCode_; }

    std::shared_ptr<MetadataObject> GetMetadata(const std::string& name);
    std::shared_ptr<RecordSet> OpenRecordSet(const std::string& sql, std::int32_t options);
    // Runs one statement of the user's that returns no rows, in the connection's transaction if one
    // is open; a statement that returns rows is not run but said to (OpenRecordSet reads those). A
    // refusal throws StatementFailure where the server names the place.
    StatementOutcome Execute(const std::string& sql);
    // The same rows filtered and sorted by the database; for "select * from" a table with a row
    // identity, which stays writable.
    std::shared_ptr<RecordSet> OpenRecordSet(const std::string& sql, std::int32_t options,
                                             const RowView& view);

    void BeginTrans();
    void CommitTrans();
    void Rollback();
    TransactionState transactionState() const { return currentTransactionState(); }
    // Why the transaction is lost, while transactionState() is Lost.
    TransactionLoss transactionLoss() const { return transaction().loss(); }

    // How many rows the first read of a record set opened next fetches: what the screen shows,
    // so the first screen waits for no more; the rest of the page follows. 0 reads a whole page.
    void setFirstReadRows(int rows) { firstReadRows_ = rows; }
    int firstReadRows() const { return firstReadRows_; }

    // Identifier quoting in the backend's own rules, for the one statement the program composes.
    virtual std::string quoteIdentifier(const std::string& name) const = 0;

    // Called from another thread while an operation runs: stops the server's work, and the
    // operation fails. The flag it leaves is cleared by clearCancel() before the next operation.
    virtual void cancel() {}
    virtual void clearCancel() {}
    // Whether cancel() has stopped the operation by the time it returns: no request still on its
    // way to a server that could stop the next operation instead.
    virtual bool cancelsAtOnce() const { return false; }
    // What the running operation waits for beyond the server's work (a lock another program
    // holds), in plain words; empty when nothing. Called from another thread.
    virtual std::string waitingFor() const { return {}; }

    // Runs one operation of this database or of one of its record sets: clears ServerErrorCode,
    // and sets it from the failure when the operation fails. A failure after which the server holds
    // no transaction, while the user's is open, leaves it lost, and its message says so.
    template <typename F>
    auto serverOperation(F&& operation) -> decltype(operation());

  protected:
    virtual std::shared_ptr<MetadataObject> doGetMetadata(const std::string& name) = 0;
    virtual std::shared_ptr<RecordSet> doOpenRecordSet(const std::string& sql, const RowView& view) = 0;
    virtual StatementOutcome doExecute(const std::string& sql);
    virtual void doBegin() = 0;
    virtual void doCommit() = 0;
    virtual void doRollback() = 0;

    // The server's code carried by a failure of this backend; 0 when it carries none.
    virtual int serverErrorCodeOf(const Failure& failure) const = 0;
    virtual ConnectionLoss connectionLossOf(const Failure& /*failure*/) const { return ConnectionLoss::None; }
    // After a failure, on a connection that is still there: whether the server has ended the user's
    // transaction on its own (a deadlock, a failed certification, an aborted PostgreSQL transaction).
    virtual bool serverEndedTransaction() const { return false; }

    // The connection's transaction; SQLite reads its own flag instead.
    virtual TransactionTracker& transaction() const = 0;
    virtual TransactionState currentTransactionState() const { return transaction().state(); }

  private:
    void noteFailure(const Failure& failure);
    void noteTransactionAfter(Failure& failure);

    int serverErrorCode_ = 0;
    std::atomic<int> firstReadRows_{0};  // set on the window's thread, read on the worker
};

// The code a failure that carries no server code of its own leaves in ServerErrorCode: the
// operation still failed, and the program tells success from failure by a nonzero code.
inline constexpr int kComponentErrorCode = -1;

template <typename F>
auto DbDatabase::serverOperation(F&& operation) -> decltype(operation()) {
    serverErrorCode_ = 0;
    try {
        return operation();
    } catch (Failure& failure) {
        noteFailure(failure);
        noteTransactionAfter(failure);
        throw;
    }
}

}  // namespace dbclient
