// A database whose connection lives on a worker thread of its own: every call is run there, and
// the caller waits through the installed waiter (which keeps the window painting and offers Cancel).
#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbclient/db_database.h"
#include "dbclient/threaded/waiter.h"
#include "dbclient/threaded/worker.h"
#include "failure/failure.h"

namespace dbclient::threaded {

// The failure of a step the user cancelled.
struct Cancelled : Failure {
    explicit Cancelled(const std::string& more = {});
};

class ThreadedDatabase : public DbDatabase, public std::enable_shared_from_this<ThreadedDatabase> {
  public:
    // Opens a backend on a new worker, waiting as for any call; `open` runs on the worker and sets
    // the session's server code through its argument.
    static std::shared_ptr<ThreadedDatabase> connect(std::shared_ptr<Waiter> waiter,
                                                     const std::string& description,
                                                     std::function<std::shared_ptr<DbDatabase>(int&)> open,
                                                     int& serverErrorCode);
    ~ThreadedDatabase() override;

    std::string quoteIdentifier(const std::string& name) const override;

    // Runs `body` on the worker and waits for it. A failure passes on; a cancelled wait fails
    // with "cancelled by the user" (and `abandoned`, when given, if the work had not ended).
    // `body` must own what it touches: after a cancel it may outlive the caller's frame.
    // `progress`, when given, adds to the description what the work has done so far (see Job).
    void run(const std::string& description, std::function<void()> body, const std::string& abandoned = {},
             std::function<std::string()> progress = {}) const;
    template <typename F>
    auto call(const std::string& description, F body) const -> decltype(body());
    // Runs `body` on the worker without waiting; `done` runs on the window's thread afterwards with
    // the failure, if any, and whether the user cancelled a wait meanwhile (which stops this too).
    void background(const std::string& description, std::function<void()> body,
                    std::function<void(std::exception_ptr, bool)> done) const;
    // As background(), for work that gives way to the next call waited for outside a transaction
    // (a count): stopped if it runs then, dropped if it waits; `yielded` is set before `done` hears.
    void yieldingBackground(const std::string& description, std::function<void()> body,
                            std::shared_ptr<std::atomic<bool>> yielded,
                            std::function<void(std::exception_ptr, bool)> done) const;
    // Stops or drops the yielding work (outside a transaction), so that what comes next goes first.
    void giveWay() const;
    // Runs `task` on the worker after what is queued (releasing handles), waiting a moment for it.
    void release(std::function<void()> task) const;

    // Whether the window's thread is waiting for this database now. Background results that come
    // in meanwhile are held back with afterWait(), so they never land inside a waiting call.
    bool waiting() const { return waiting_ > 0; }
    void afterWait(std::function<void()> task) const { afterWait_.push_back(std::move(task)); }
    // During long work on the window's thread, lets it paint (not while it waits already).
    void breathe() const {
        if (waiting_ == 0) waiter_->breathe();
    }
    // Runs `task` on the window's thread later.
    void post(std::function<void()> task) const { waiter_->post(std::move(task)); }

    // Used on the worker only (in the bodies of jobs), but for cancel() and waitingFor().
    const std::shared_ptr<DbDatabase>& inner() const { return inner_; }

  protected:
    std::shared_ptr<MetadataObject> doGetMetadata(const std::string& name) override;
    std::shared_ptr<RecordSet> doOpenRecordSet(const std::string& sql, const RowView& view) override;
    StatementOutcome doExecute(const std::string& sql) override;
    void doBegin() override;
    void doCommit() override;
    void doRollback() override;
    int serverErrorCodeOf(const Failure& failure) const override;
    ConnectionLoss connectionLossOf(const Failure& failure) const override;
    TransactionTracker& transaction() const override { return tracker_; }
    TransactionState currentTransactionState() const override;

  private:
    // What the worker last saw of the connection: written there, read here.
    struct Seen {
        std::atomic<int> serverErrorCode{0};
        std::atomic<TransactionState> transaction{TransactionState::None};
        std::atomic<TransactionLoss> loss{TransactionLoss::Connection};
    };

    explicit ThreadedDatabase(std::shared_ptr<Waiter> waiter);
    // Wraps a job's body: first tells the connection of a transaction the base ended without it,
    // last notes what the connection's state and server code are then.
    std::function<void()> wrapped(std::function<void()> body) const;
    std::shared_ptr<Job> newJob(const std::string& description, std::function<void()> body) const;
    // Posts the job and waits for it (or for the end of its cancel); returns the job as it is then.
    // Posts `job`; `done` hears on the window's thread how it ended (see background()).
    void postInBackground(std::shared_ptr<Job> job, std::function<void(std::exception_ptr, bool)> done) const;
    std::shared_ptr<Job> postAndWait(const std::string& description, std::function<void()> body,
                                     std::function<std::string()> progress = {}) const;
    // The base ended a lost or doubtful transaction by itself, and the connection is yet to hear.
    // (A cancelled COMMIT ends nothing here: what the connection did with it is taken next time.)
    bool endedHere() const;
    void takeSeenState() const;

    std::shared_ptr<Waiter> waiter_;
    std::unique_ptr<Worker> worker_;
    std::shared_ptr<DbDatabase> inner_;
    std::shared_ptr<Seen> seen_ = std::make_shared<Seen>();
    mutable TransactionTracker tracker_;
    mutable TransactionState taken_ = TransactionState::None;
    mutable int waiting_ = 0;
    std::shared_ptr<std::atomic<int>> cancels_ = std::make_shared<std::atomic<int>>(0);
    mutable std::vector<std::function<void()>> afterWait_;
    struct Yielding {
        std::weak_ptr<Job> job;
        std::shared_ptr<std::atomic<bool>> yielded;
    };
    mutable std::vector<Yielding> yielding_;
};

template <typename F>
auto ThreadedDatabase::call(const std::string& description, F body) const -> decltype(body()) {
    using Result = decltype(body());
    if constexpr (std::is_void_v<Result>) {
        run(description, std::move(body));
    } else {
        auto result = std::make_shared<std::optional<Result>>();
        run(description, [result, body = std::move(body)]() mutable { result->emplace(body()); });
        return std::move(**result);
    }
}

}  // namespace dbclient::threaded
