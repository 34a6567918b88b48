/*
 * Puts a blocking database connection behind a worker thread, so the calling side can keep its
 * waiter going while the server works. A call becomes a Job, which wrapped() surrounds with
 * bookkeeping; postAndWait queues it and waits, and run() turns its end into a return or an
 * exception. After each wrapped job the worker copies the connection's error code and transaction
 * state into the shared seen_, and the calling side reads that copy instead of the connection.
 * Background jobs share the same queue and report through the waiter, and yielding ones are
 * stopped or dropped when a waited call arrives.
 */
#include "dbclient/threaded/threaded_database.h"

#include <atomic>
#include <utility>

#include "dbclient/db_session.h"
#include "dbclient/threaded/threaded_metadata.h"
#include "dbclient/threaded/threaded_record_set.h"
#include "dbclient/threaded/wait_text.h"

namespace dbclient::threaded {

namespace {

// A job as its waiter sees it: what runs now on the worker, and how to stop it.
class JobWait final : public Wait {
  public:
    JobWait(std::shared_ptr<Job> job, const Worker& worker, std::shared_ptr<DbDatabase> inner,
            std::shared_ptr<std::atomic<int>> cancels)
        : job_(std::move(job)), worker_(worker), inner_(std::move(inner)), cancels_(std::move(cancels)) {}

    bool done() const override { return job_->done(); }
    bool waitFor(std::chrono::milliseconds limit) const override { return job_->waitFor(limit); }
    void whenDone(std::function<void()> notify) override { job_->whenDone(std::move(notify)); }
    // The connection's own account of what it waits for comes first, then a different job now on
    // the worker, then this job.
    std::string description() const override {
        if (inner_) {
            std::string waiting = inner_->waitingFor();
            if (!waiting.empty()) return waiting;
        }
        // Queued behind other work (a count in the background), the user waits for that first.
        const std::shared_ptr<Job> running = worker_.running();
        return running && running != job_ ? running->description() : job_->description();
    }
    // Raising the shared count also marks background jobs posted before this moment as cancelled
    // when they report, since postInBackground compares the count with the one it saw at posting.
    void cancel() override {
        ++*cancels_;
        job_->cancel();
        // Whatever runs now stands between the user and the result: stop it too.
        if (inner_ && worker_.running()) inner_->cancel();
    }

  private:
    std::shared_ptr<Job> job_;
    const Worker& worker_;
    std::shared_ptr<DbDatabase> inner_;
    std::shared_ptr<std::atomic<int>> cancels_;
};

// Shared between connect() and its job, because an abandoned sign-in may still write here after
// connect() has thrown and its locals are gone.
struct Opened {
    std::shared_ptr<DbDatabase> database;
    std::atomic<int> code{0};
};

}  // namespace

Cancelled::Cancelled(const std::string& more)
    : Failure(failures::kComponent,
              more.empty() ? std::string("cancelled by the user") : "cancelled by the user; " + more) {}

ThreadedDatabase::ThreadedDatabase(std::shared_ptr<Waiter> waiter)
    : waiter_(std::move(waiter)), worker_(std::make_unique<Worker>()) {}

ThreadedDatabase::~ThreadedDatabase() {
    // The connection closes where it was used.
    if (inner_) release([inner = std::move(inner_)]() mutable { inner.reset(); });
    worker_.reset();
}

// While the sign-in runs inner_ is still null, so wrapped(), newJob(), giveWay() and postAndWait()
// leave out their steps that need a connection. That is why the transaction state is first
// recorded by hand at the end. A cancel that comes too late to make the sign-in fail is ignored,
// and the connection is returned.
std::shared_ptr<ThreadedDatabase> ThreadedDatabase::connect(
    std::shared_ptr<Waiter> waiter, const std::string& description,
    std::function<std::shared_ptr<DbDatabase>(int&)> open, int& serverErrorCode) {
    auto database = std::shared_ptr<ThreadedDatabase>(new ThreadedDatabase(std::move(waiter)));
    auto opened = std::make_shared<Opened>();
    const std::shared_ptr<Job> job = database->postAndWait(description, [opened, open = std::move(open)] {
        int code = 0;
        try {
            opened->database = open(code);
        } catch (...) {
            // Stored before the rethrow, so the caller gets the server's code along with the
            // failure.
            opened->code = code;
            throw;
        }
        opened->code = code;
    });
    if (!job->done() || !job->started()) {
        // A sign-in that never answers ends by its own timeout, on a thread nobody waits for.
        database->worker_->abandon();
        serverErrorCode = kCancelledByUser;
        throw Cancelled();
    }
    serverErrorCode = opened->code;
    if (const std::exception_ptr failure = job->failure()) {
        if (job->cancelled()) {
            serverErrorCode = kCancelledByUser;
            throw Cancelled();
        }
        std::rethrow_exception(failure);
    }
    database->inner_ = std::move(opened->database);
    database->seen_->transaction = database->inner_->transactionState();
    return database;
}

// Whether to end a dead transaction first is decided here, on the calling side, when the job is
// made, not when it runs. The closure holds its own references to the connection and to seen_, so
// it stays valid if the waiter gives up before the body ends.
std::function<void()> ThreadedDatabase::wrapped(std::function<void()> body) const {
    if (!inner_) return body;
    return [inner = inner_, seen = seen_, tell = endedHere(), body = std::move(body)] {
        const auto note = [&] {
            seen->serverErrorCode = inner->ServerErrorCode();
            seen->loss = inner->transactionLoss();
            seen->transaction = inner->transactionState();
        };
        try {
            // The calling side already counts the transaction as over while the connection still
            // reports it lost or in doubt. Rolling back before the body brings the two into line.
            if (tell) {
                try {
                    inner->Rollback();
                } catch (const Failure&) {
                    // Ending a transaction in doubt says there is none; that is the news.
                }
            }
            body();
        } catch (...) {
            // Noted before the rethrow, so serverErrorCodeOf and connectionLossOf find the values
            // that belong to this failure.
            note();
            throw;
        }
        note();
    };
}

std::shared_ptr<Job> ThreadedDatabase::newJob(const std::string& description,
                                              std::function<void()> body) const {
    std::function<void()> onStart;
    if (inner_) onStart = [inner = inner_] { inner->clearCancel(); };
    return std::make_shared<Job>(description, wrapped(std::move(body)), std::move(onStart));
}

// True when the tracker says there is no transaction although the last state taken from the
// connection was Lost or InDoubt. It stays so until a later job has rolled back and its new state
// is taken.
bool ThreadedDatabase::endedHere() const {
    return tracker_.state() == TransactionState::None &&
           (taken_ == TransactionState::Lost || taken_ == TransactionState::InDoubt);
}

// The atomic state is read once into taken_ and the switch works on that copy, so a job finishing
// meanwhile cannot change the case halfway. For a lost transaction the tracker is first put into
// an open one, then told how it ended.
void ThreadedDatabase::takeSeenState() const {
    taken_ = seen_->transaction;
    switch (taken_) {
        case TransactionState::None:
            tracker_.ended();
            break;
        case TransactionState::Open:
            tracker_.begun();
            break;
        case TransactionState::Lost:
            tracker_.begun();
            if (seen_->loss == TransactionLoss::Server)
                tracker_.rolledBackByServer();
            else
                tracker_.connectionLost();
            break;
        case TransactionState::InDoubt:
            tracker_.commitInDoubt();
            break;
    }
}

TransactionState ThreadedDatabase::currentTransactionState() const {
    return endedHere() ? TransactionState::None : seen_->transaction.load();
}

// A Cancelled is thrown on the calling side, so the code in seen_ would belong to whatever the
// worker noted last.
int ThreadedDatabase::serverErrorCodeOf(const Failure& failure) const {
    if (dynamic_cast<const Cancelled*>(&failure)) return kCancelledByUser;
    return seen_->serverErrorCode;
}

ConnectionLoss ThreadedDatabase::connectionLossOf(const Failure& /*failure*/) const {
    // The connection has told the failure already; what it left of the transaction says the rest.
    return seen_->transaction == TransactionState::InDoubt ? ConnectionLoss::AfterSending
                                                           : ConnectionLoss::None;
}

// Returns when the waiter stops waiting, which may be before the job is done, so callers must
// check done() and started() themselves. Yielding work is asked to give way before the job is
// posted, so that it does not hold the new job up in the queue.
std::shared_ptr<Job> ThreadedDatabase::postAndWait(const std::string& description, std::function<void()> body,
                                                   std::function<std::string()> progress) const {
    auto job = newJob(description, std::move(body));
    if (progress) job->setProgress(std::move(progress));
    giveWay();
    worker_->post(job);
    JobWait wait(job, *worker_, inner_, cancels_);
    ++waiting_;
    waiter_->wait(wait);
    if (inner_) takeSeenState();
    // Waits can nest: with two under way, the inner one takes the count from 2 to 1 and leaves the
    // tasks alone, and only the outer one, going from 1 to 0, posts them.
    if (--waiting_ == 0 && !afterWait_.empty()) {
        // Posted, so they run once the waiting call has unwound.
        for (auto& task : std::exchange(afterWait_, {})) waiter_->post(std::move(task));
    }
    return job;
}

// May throw while the body is still running on the worker, so a body must own what it uses, as the
// callers here do by capturing inner_ and the texts by value. `abandoned` joins the message only
// in that case. A body that finishes without a failure counts as success even if a cancel was
// asked for.
void ThreadedDatabase::run(const std::string& description, std::function<void()> body,
                           const std::string& abandoned, std::function<std::string()> progress) const {
    const std::shared_ptr<Job> job = postAndWait(description, std::move(body), std::move(progress));
    if (!job->done()) throw Cancelled(abandoned);
    // Cancelled while queued behind other work: it never ran.
    if (!job->started()) throw Cancelled();
    if (const std::exception_ptr failure = job->failure()) {
        // Whatever ended a cancelled step, the user asked for the end.
        if (job->cancelled()) throw Cancelled();
        std::rethrow_exception(failure);
    }
}

void ThreadedDatabase::background(const std::string& description, std::function<void()> body,
                                  std::function<void(std::exception_ptr, bool)> done) const {
    postInBackground(newJob(description, std::move(body)), std::move(done));
}

void ThreadedDatabase::postInBackground(std::shared_ptr<Job> job,
                                        std::function<void(std::exception_ptr, bool)> done) const {
    // The callback is kept inside the job, so it holds the job weakly; a strong pointer would make
    // a job that never runs keep itself alive. `done` is posted to the waiter instead of being
    // called on the worker. With epoch 4 at posting, one cancel of any wait makes the count 5, and
    // the job reports cancelled.
    job->whenDone([job = std::weak_ptr<Job>(job), waiter = waiter_, done = std::move(done),
                   cancels = cancels_, epoch = cancels_->load()] {
        std::exception_ptr failure;
        if (const auto ended = job.lock()) failure = ended->failure();
        waiter->post([done, failure, cancelled = cancels->load() != epoch] { done(failure, cancelled); });
    });
    worker_->post(std::move(job));
}

// `yielded` is how the caller learns that the work gave way. giveWay() does not raise the cancel
// count, so a job dropped before it started reports no failure and no cancel, just like one that
// succeeded.
void ThreadedDatabase::yieldingBackground(const std::string& description, std::function<void()> body,
                                          std::shared_ptr<std::atomic<bool>> yielded,
                                          std::function<void(std::exception_ptr, bool)> done) const {
    auto job = newJob(description, std::move(body));
    std::erase_if(yielding_, [](const Yielding& held) { return held.job.expired(); });
    yielding_.push_back({job, std::move(yielded)});
    postInBackground(std::move(job), std::move(done));
}

void ThreadedDatabase::giveWay() const {
    // Only weak pointers are held, so jobs that have ended and been let go are swept out here.
    std::erase_if(yielding_, [](const Yielding& held) { return held.job.expired(); });
    // A statement stopped inside the user's transaction may end it (PostgreSQL aborts it).
    if (!inner_ || currentTransactionState() != TransactionState::None) return;
    // A cancel still on its way to a server could stop the next call instead: work running there
    // is then left to end.
    std::function<void()> stop;
    // Left empty, stop makes yield() refuse for a job already running, while jobs still queued are
    // dropped either way.
    if (inner_->cancelsAtOnce()) stop = [&] { inner_->cancel(); };
    for (const Yielding& held : yielding_)
        if (const auto job = held.job.lock(); job && job->yield(stop)) *held.yielded = true;
    yielding_.clear();
}

// The job is built directly, not through newJob(), so it neither clears a cancel nor touches
// seen_, and yielding work is not disturbed. A failure thrown by the task stays in the job, where
// nobody reads it.
void ThreadedDatabase::release(std::function<void()> task) const {
    auto job = std::make_shared<Job>(std::string(), std::move(task));
    worker_->post(job);
    // A release may still talk to the server (closing a cursor): done now, it keeps its place
    // among what the user does next. A worker held up elsewhere is not waited for.
    job->waitFor(std::chrono::milliseconds(100));
}

std::shared_ptr<MetadataObject> ThreadedDatabase::doGetMetadata(const std::string& name) {
    std::shared_ptr<MetadataObject> object = call(
        "Reading the description of " + name, [inner = inner_, name] { return inner->GetMetadata(name); });
    return wrapMetadata(shared_from_this(), std::move(object));
}

std::shared_ptr<RecordSet> ThreadedDatabase::doOpenRecordSet(const std::string& sql, const RowView& view) {
    const std::string table = tableOfQuery(sql);
    // The row count is read here, on the calling side, and travels with the closure. Opening and
    // capture() share one job, so no other job can use the connection between them.
    auto opened = call("Reading the rows of " + table, [inner = inner_, sql, view, first = firstReadRows()] {
        inner->setFirstReadRows(first);
        std::shared_ptr<RecordSet> records = inner->OpenRecordSet(sql, 0, view);
        return std::make_pair(records, capture(*records, 0));
    });
    return ThreadedRecordSet::create(shared_from_this(), std::move(opened.first), table,
                                     std::move(opened.second));
}

StatementOutcome ThreadedDatabase::doExecute(const std::string& sql) {
    return call("Running the statement", [inner = inner_, sql] { return inner->Execute(sql); });
}

void ThreadedDatabase::doBegin() {
    run("Beginning a transaction", [inner = inner_] { inner->BeginTrans(); });
}

// The longer message appears only if the wait ends with the commit still running. A commit
// cancelled while queued never ran, so it gets the plain one.
void ThreadedDatabase::doCommit() {
    run(
        "Committing the transaction", [inner = inner_] { inner->CommitTrans(); },
        "the server has not answered, so whether the transaction was committed is not known yet");
}

void ThreadedDatabase::doRollback() {
    run("Rolling back the transaction", [inner = inner_] { inner->Rollback(); });
}

std::string ThreadedDatabase::quoteIdentifier(const std::string& name) const {
    return call("Quoting a name", [inner = inner_, name] { return inner->quoteIdentifier(name); });
}

}  // namespace dbclient::threaded
