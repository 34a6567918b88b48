// One Connector/C connection: prepared statements with bound values, and the transaction state.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "dbclient/mariadb/mariadb_errors.h"
#include "dbclient/mariadb/mariadb_handles.h"
#include "dbclient/record_set.h"
#include "dbclient/statement.h"
#include "dbclient/transaction_state.h"
#include "dbclient/value.h"

namespace dbclient::mariadb {

struct ResultColumn {
    std::string name;
    std::string typeName;
};

struct Rows {
    std::vector<ResultColumn> columns;
    std::vector<std::vector<Value>> rows;
    std::uint64_t affected = 0;  // rows found by an UPDATE (the connection asks for found rows), or deleted
};

// Signs in again as the first sign-in did: a new handle and the server it reached, or a ServerFailure.
using Reopen = std::function<std::pair<ConnPtr, std::string>()>;

// A lost connection (server restarted, session killed, a cluster's node stopped) is made again
// once, with `reopen` to the first of the named hosts that answers (else by Connector/C to the same
// server), when the statement can go on without harm: nothing of it reached the old server, and no
// transaction of the user's went with it. With the user's transaction open the statement fails
// saying the transaction was lost, connects again at once and names the server it reached.
class Connection {
  public:
    Connection(ConnPtr conn, std::string label, Reopen reopen = {});

    // From another thread: asks the server to stop the statement under way with KILL QUERY, over a
    // session of its own signed in as this one was (on a thread of its own, so the caller does not
    // wait for it), and marks the operation cancelled so that a write it makes ends undone rather
    // than committed.
    void cancel() const;
    void clearCancel() const { cancelRequested_ = false; }
    void throwIfCancelled(const std::string& what) const;

    // Runs `sql` as a prepared statement with `params` bound to its "?" in order; throws
    // ServerFailure naming `what`.
    Rows run(const std::string& sql, const std::vector<Value>& params = {},
             const std::string& what = "the query failed") const;
    // The columns `sql` would return, from preparing it without running it; empty when it returns
    // none.
    std::vector<ResultColumn> describe(const std::string& sql, const std::string& what) const;
    // Runs one statement without parameters and without rows (START TRANSACTION, SAVEPOINT ...).
    void command(const std::string& sql, const std::string& what) const;
    // The user's own statement: prepared first, and run only when it returns no rows. A refusal
    // throws StatementFailure at the start of the line the server's message names.
    StatementOutcome runOwnStatement(const std::string& sql, const std::string& what) const;
    // Runs the query `sql` into a read-only server-side cursor, its rows fetched a page at a time
    // while other statements run on the connection.
    StmtPtr openCursor(const std::string& sql, const std::string& what) const;
    // Runs `read` (the fetches of a cursor): a connection lost under it is noted as such, and
    // the next statement makes it again.
    template <typename Read>
    void reading(const std::string& what, Read&& read) const;
    // Counts the sessions this connection has had: what the server keeps for one (a cursor) is
    // gone when it changes.
    std::uint64_t session() const { return sessions_; }

    bool inTransaction() const;
    // Asks the server whether it holds a transaction of this session now: an error reply carries
    // no transaction status, and after a deadlock or a failed certification the server has ended
    // the transaction on its own. True when it cannot be told.
    bool holdsTransaction() const;
    // False once a statement lost the connection, until the next one makes it again.
    bool alive() const { return !dead_; }
    // The user's transaction, as BeginTrans, CommitTrans, Rollback and a lost connection left it.
    TransactionTracker& transaction() const { return transaction_; }
    std::string currentDatabase() const;  // empty when none is chosen
    std::string serverVersion() const;
    // How the server stores table names: 0 as written, else folded to lower case.
    int lowerCaseTableNames() const;
    // The server in use as host:port (of several named, the one that answered), or the socket's path.
    const std::string& label() const { return label_; }
    MYSQL* raw() const { return conn_.get(); }

  private:
    Rows runOnce(const std::string& sql, const std::vector<Value>& params, const std::string& what) const;
    template <typename Statement>
    auto retried(const std::string& what, Statement&& statement) const -> decltype(statement());
    // Turns a failure that lost the connection into the failure the user reads.
    ServerFailure lost(const ServerFailure& failure, const std::string& what, bool transactionWasOpen,
                       const std::string& after = {}) const;
    bool reconnect() const;
    // reconnect() through `reopen_`: the first answering host of the list takes the old one's place.
    bool signInAgain() const;

    mutable ConnPtr conn_;
    mutable std::string label_;
    Reopen reopen_;
    bool tls_ = false;
    // The last statement lost the connection; the next one makes it again first.
    mutable bool dead_ = false;
    mutable std::uint64_t sessions_ = 0;
    mutable TransactionTracker transaction_;
    mutable int lowerCaseTableNames_ = -1;
    // The session's id and server now, for cancel() on another thread.
    void noteSession() const;
    mutable std::mutex sessionMutex_;
    mutable unsigned long threadId_ = 0;
    mutable std::string server_;
    mutable std::atomic<bool> cancelRequested_{false};
};

template <typename Read>
void Connection::reading(const std::string& what, Read&& read) const {
    const bool transactionWasOpen = transaction_.state() == TransactionState::Open;
    try {
        read();
    } catch (const ServerFailure& f) {
        if (f.kind != ErrorKind::ConnectionLost) throw;
        dead_ = true;
        transaction_.connectionLost();
        throw lost(f, what, transactionWasOpen);
    }
}

// Identifier quoting in MariaDB's rules: backticks, a backtick inside doubled.
std::string quoteIdentifier(const std::string& name);

}  // namespace dbclient::mariadb
