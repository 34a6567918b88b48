// One piece of database work for a connection's worker thread, and what its waiter sees of it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <string>

namespace dbclient::threaded {

class Job {
  public:
    // `onStart` runs on the worker, under the job's lock, just before `body`: it clears what an
    // earlier cancel left behind without racing a cancel of this job.
    Job(std::string description, std::function<void()> body, std::function<void()> onStart = {});
    Job(const Job&) = delete;
    Job& operator=(const Job&) = delete;

    // --- the worker's side ---
    // Runs the body once, unless the job was cancelled before it started; then notifies.
    void run();

    // --- the waiting side ---
    // With the progress the work reports, when it reports any.
    std::string description() const { return progress_ ? description_ + progress_() : description_; }
    // `progress` is called from the waiting side while the work runs, so it reads only what is
    // safe to read across threads (an atomic count). Set before the job is posted.
    void setProgress(std::function<std::string()> progress) { progress_ = std::move(progress); }
    bool done() const;
    bool started() const;
    // Blocks up to `limit`; true once the job is done.
    bool waitFor(std::chrono::milliseconds limit) const;
    // `notify` runs once, on the worker thread when the job ends later, or at once when it has.
    void whenDone(std::function<void()> notify);
    // Marks the job cancelled; returns whether its body had already started (and so must be stopped
    // where it runs).
    bool cancel();
    bool cancelled() const;
    // Gives way to more pressing work: a job not started never runs, and `stop` runs (under the
    // job's lock, so it cannot reach the next job) for one running now, which an empty `stop`
    // leaves to run. False when the job goes on or has ended.
    bool yield(const std::function<void()>& stop);
    // The failure the body threw, if any; valid once done().
    std::exception_ptr failure() const;

  private:
    const std::string description_;
    std::function<std::string()> progress_;
    std::function<void()> body_;
    std::function<void()> onStart_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool started_ = false;
    bool done_ = false;
    bool cancelled_ = false;
    std::exception_ptr failure_;
    std::function<void()> notify_;
};

}  // namespace dbclient::threaded
