// One libpq connection: statements with bound text parameters, and the server's transaction state.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbclient/postgres/pg_handles.h"
#include "dbclient/statement.h"
#include "dbclient/transaction_state.h"

namespace dbclient::postgres {

struct PgServerFailure;

// A bound parameter in text form; nullopt is SQL NULL. `binary` sends the bytes as they are (bytea).
struct PgParam {
    std::optional<std::string> text;
    bool binary = false;
};

// Whether a statement may be sent again on a new connection when the old one turns out lost under
// it, with no transaction open. Reads the component composes itself may: they change nothing, so
// running one twice is the same as running it once. Anything that may write may not, since its
// outcome on the old connection is unknown.
enum class Replay { Safe, Never };

// A lost connection (server restarted, session terminated) is found before a statement is sent,
// when the server's farewell is already waiting on the socket, or by the statement failing. With no
// transaction open the connection is made again once, by libpq from the parameters it already
// holds (nothing of the sign-in is kept here), and the statement goes on when nothing of it reached
// the old server or it may be replayed. With the user's transaction open the statement fails
// saying the transaction was lost, connects again at once and names the server it reached.
class PgConnection {
  public:
    explicit PgConnection(PgConnPtr conn);
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // Runs `sql` with `params` bound as $1, $2 ...; throws PgServerFailure naming `what`.
    PgResultPtr exec(const std::string& sql, const std::vector<PgParam>& params = {},
                     const std::string& what = "the query failed", Replay replay = Replay::Safe) const;
    // Runs one statement without parameters (BEGIN, SAVEPOINT ...). Outside a transaction only
    // BEGIN runs here, which may be replayed.
    void command(const std::string& sql, const std::string& what) const;
    // Runs `sql`, a COPY ... TO STDOUT, and hands each line of its data to `line`, without the line
    // break, as it comes. Never replayed: a line may have been handed on. When `line` throws, the
    // rest is read and dropped, so the connection is ready for the next statement.
    void copyOut(const std::string& sql, const std::string& what,
                 const std::function<void(std::string_view)>& line) const;
    // The user's own statement: described first, and run only when it returns no rows. A refusal
    // throws StatementFailure at the byte the server's error position names; never replayed.
    StatementOutcome runOwnStatement(const std::string& sql, const std::string& what) const;
    // Tidying up after the user's work (closing a cursor) on a session that is still there. A
    // lost session is left as it is found: telling the user that the transaction went with it is
    // for the user's next statement, not for a clean-up nobody waits on.
    void tidy(const std::string& sql) const;

    // Before a statement sent some other way: finds a lost connection and makes it again as
    // above; throws PgLostConnection when it cannot go on.
    void prepareToSend(const std::string& what) const;
    // Turns a failure of a statement already sent into the lost-connection failure it is, when
    // the connection is gone; otherwise returns.
    void throwIfLost(const PgServerFailure& failure, const std::string& what, bool inTransactionBefore) const;

    // The user's transaction, as BeginTrans, CommitTrans, Rollback and a lost connection left it.
    TransactionTracker& transaction() const { return transaction_; }

    // From another thread: asks the server to stop the statement under way, and marks the
    // operation cancelled so that a write it makes ends undone rather than committed.
    void cancel() const;
    void clearCancel() const { cancelRequested_ = false; }
    // Before a write's COMMIT: a cancelled write is undone, even when the server did not stop it.
    void throwIfCancelled(const std::string& what) const;
    bool cancelRequested() const { return cancelRequested_; }

    // A second session on the same server, signed in as this one (startBeside), for a read beside
    // this connection's. While it lives, cancelling this connection cancels it too.
    std::shared_ptr<PgConnection> adoptBeside(PgConnPtr conn) const;
    // Whether a read may take a second session when it pays; on by default. Off, everything is
    // read on this one, which a benchmark compares with.
    void allowSecondSession(bool allowed) { secondSession_ = allowed; }
    bool secondSessionAllowed() const { return secondSession_; }
    // The quickest statement this connection has made: a round trip of its link, and a little of
    // the server's work. None before the first.
    std::optional<std::chrono::microseconds> fastestTurn() const;
    // How long signing in took, when it was timed.
    void setSignInTime(std::chrono::microseconds time) { signInTime_ = time; }
    std::optional<std::chrono::microseconds> signInTime() const { return signInTime_; }

    std::string quoteIdentifier(const std::string& name) const;
    // Whether a pooler stands between this connection and the server: then the next transaction
    // may run in another server session, which holds nothing of this one's (a cursor WITH HOLD).
    // Asked of the server once a session.
    bool pooled() const;
    // Whether the user's transaction is open; one left open by commitBeforeNext does not count.
    bool inTransaction() const;
    bool inFailedTransaction() const;
    // Counts the sessions this connection has had: what the server keeps for one (a cursor) is
    // gone when it changes.
    std::uint64_t session() const { return sessions_; }
    int serverVersion() const;
    std::string databaseName() const;
    PGconn* raw() const { return conn_.get(); }

    // The transaction open now is the caller's own, not the user's: it commits just before the
    // next statement of any kind, so whatever it holds (a cursor's run) ends only then. Until
    // then it counts as no transaction.
    void commitBeforeNext() const { ownTransaction_ = true; }
    // Counts the transactions left so that could not commit: the server rolled them back, and
    // what they held is gone.
    std::uint64_t ownCommitsFailed() const { return ownCommitsFailed_; }

  private:
    // Commits the transaction commitBeforeNext left open, if any; throws only when the user
    // cancelled `what` while it committed.
    void settleOwnTransaction(const std::string& what) const;
    template <typename Statement>
    auto run(const std::string& what, Replay& replay, Statement&& statement) const -> decltype(statement());
    bool foundLost() const;
    void noteLoss() const;
    bool reconnect() const;
    // Connects again after the user's transaction went with the old connection; says to which server.
    std::string reconnectAfterLostTransaction() const;
    // Why the connection went. libpq appends to the text of the last failure, so `stale`, what
    // it held before the loss was found, is left out.
    std::string lossReason(const std::string& stale = {}) const;

    // The cancel key of the server session; a new session (after a reconnect) has a new one.
    void takeCancelKey() const;

    PgConnPtr conn_;
    mutable std::mutex cancelMutex_;
    mutable std::shared_ptr<PGcancel> cancelKey_;
    mutable std::atomic<bool> cancelRequested_{false};
    mutable std::vector<std::weak_ptr<const PgConnection>> beside_;  // under cancelMutex_
    std::atomic<bool> secondSession_{true};
    mutable std::chrono::microseconds fastestTurn_ = std::chrono::microseconds::max();
    std::optional<std::chrono::microseconds> signInTime_;
    // The server's own view of the transaction is gone with a lost connection; this one stays.
    mutable TransactionTracker transaction_;
    mutable std::uint64_t sessions_ = 0;
    mutable bool ownTransaction_ = false;
    mutable std::uint64_t ownCommitsFailed_ = 0;
    mutable std::optional<bool> pooled_;
    mutable std::uint64_t pooledSession_ = 0;
    // The last message the server sent outside a result: on a lost connection, its farewell.
    mutable std::string lastNotice_;
};

// Something else to move on while a pipeline waits for its server (a second session signing in):
// its socket and what it waits for there, or a negative socket when it wants nothing more; a step
// when that came, or when `waitMs` passed without it. A step never throws.
class Alongside {
  public:
    virtual ~Alongside() = default;
    virtual int socket() const = 0;
    virtual bool wantsToWrite() const = 0;
    virtual int waitMs() const = 0;
    virtual void step(bool ready) noexcept = 0;
};

// Several queries sent at once in libpq's pipeline mode, so the server works on the next one while
// we read the results of the last. Results come back in order; a failure throws, and the
// destructor reads what is left and leaves pipeline mode.
class PgPipeline {
  public:
    struct Query {
        std::string sql;
        std::vector<PgParam> params;
        std::string what;
        // A sync point follows: the implicit transaction of the queries up to here ends, and
        // with it what they set locally.
        bool endsTransaction = false;
    };
    // The queries are never replayed: a lost connection fails them, and the next statement
    // reconnects.
    PgPipeline(const PgConnection& connection, std::vector<Query> queries);
    ~PgPipeline();
    PgPipeline(const PgPipeline&) = delete;
    PgPipeline& operator=(const PgPipeline&) = delete;

    PgResultPtr next();
    // The next query's rows one at a time as they arrive, for a large read built while the server
    // still produces the rest. A failure of onRow is thrown once the query's rows are all read.
    void stream(const std::function<void(const PGresult*)>& onRow);
    // From now on, while waiting for a result, `other` is moved on as well; null ends that.
    void alongside(Alongside* other) { alongside_ = other; }

  private:
    // Until a result can be read without waiting, or `alongside_` wants nothing more.
    void waitAlongside() const;
    void finish() noexcept;
    bool syncsAfter(const Query& query) const;
    // Reads the sync point after `query`, if one follows it.
    void passSync(const Query& query) const;
    // check() for the pipeline's statements, telling a lost connection as such.
    void fail(const PGresult* result, const std::string& what) const;

    const PgConnection& connection_;
    PGconn* conn_;
    bool inTransactionBefore_ = false;
    std::vector<Query> queries_;
    std::size_t read_ = 0;
    bool open_ = false;
    Alongside* alongside_ = nullptr;
};

// The text of a field, or nullopt for NULL.
std::optional<std::string> field(const PGresult* result, int row, int column);
std::string text(const PGresult* result, int row, int column);

}  // namespace dbclient::postgres
