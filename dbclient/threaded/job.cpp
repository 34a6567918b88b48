/*
 * Carries one piece of work from the thread that waits for it to the worker that runs it. A single
 * mutex guards the started, done and cancelled flags, so a cancel or yield lands either before the
 * start, and the body never runs, or after it.
 */
#include "dbclient/threaded/job.h"

namespace dbclient::threaded {

Job::Job(std::string description, std::function<void()> body, std::function<void()> onStart)
    : description_(std::move(description)), body_(std::move(body)), onStart_(std::move(onStart)) {}

void Job::run() {
    {
        const std::lock_guard lock(mutex_);
        if (!cancelled_) {
            started_ = true;
            if (onStart_) onStart_();
        }
    }
    std::exception_ptr failure;
    if (started_) {
        try {
            body_();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // The body's captures (connections, record sets) end here, on the worker.
    body_ = nullptr;
    // Called only after the lock is released, because a notify may call failure(), which takes the
    // same non-recursive mutex.
    std::function<void()> notify;
    {
        const std::lock_guard lock(mutex_);
        failure_ = failure;
        done_ = true;
        notify = std::move(notify_);
    }
    changed_.notify_all();
    if (notify) notify();
}

bool Job::done() const {
    const std::lock_guard lock(mutex_);
    return done_;
}

bool Job::started() const {
    const std::lock_guard lock(mutex_);
    return started_;
}

bool Job::waitFor(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return done_; });
}

// Checking done_ and storing under one lock means an ending job cannot slip between them and leave
// the notify uncalled. A second call before the end replaces the first notify.
void Job::whenDone(std::function<void()> notify) {
    {
        const std::lock_guard lock(mutex_);
        if (!done_) {
            notify_ = std::move(notify);
            return;
        }
    }
    notify();
}

bool Job::cancel() {
    const std::lock_guard lock(mutex_);
    cancelled_ = true;
    return started_ && !done_;
}

// Holding the lock while stop runs keeps run() from marking the job done until stop has returned.
bool Job::yield(const std::function<void()>& stop) {
    const std::lock_guard lock(mutex_);
    if (done_ || (started_ && !stop)) return false;
    if (started_)
        stop();
    else
        cancelled_ = true;
    return true;
}

bool Job::cancelled() const {
    const std::lock_guard lock(mutex_);
    return cancelled_;
}

std::exception_ptr Job::failure() const {
    const std::lock_guard lock(mutex_);
    return failure_;
}

}  // namespace dbclient::threaded
