/*
 * Runs posted jobs in order on one thread. The Worker and its loop share a State holding the
 * queue, the running job and the flags, guarded by one mutex and signalled through one condition
 * variable. Because both own the State, a detached thread can outlive the Worker.
 */
#include "dbclient/threaded/worker.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace dbclient::threaded {

struct Worker::State {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::shared_ptr<Job>> queue;
    std::shared_ptr<Job> running;
    bool stopping = false;
    bool finished = false;
    bool abandoned = false;
};

Worker::Worker() : state_(std::make_shared<State>()), thread_(&Worker::loop, state_) {}

Worker::~Worker() {
    {
        const std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->changed.notify_all();
    std::unique_lock lock(state_->mutex);
    // An abandoned worker gets no grace time, yet the predicate is still checked once, so a loop
    // that has already finished is joined.
    const auto patience = state_->abandoned ? std::chrono::seconds(0) : std::chrono::seconds(3);
    const bool finished = state_->changed.wait_for(lock, patience, [this] { return state_->finished; });
    lock.unlock();
    if (finished)
        thread_.join();
    else
        thread_.detach();  // the thread holds its own state and ends when its job does
}

void Worker::post(std::shared_ptr<Job> job) {
    {
        const std::lock_guard lock(state_->mutex);
        state_->queue.push_back(std::move(job));
    }
    state_->changed.notify_all();
}

void Worker::abandon() {
    const std::lock_guard lock(state_->mutex);
    state_->abandoned = true;
}

std::shared_ptr<Job> Worker::running() const {
    const std::lock_guard lock(state_->mutex);
    return state_->running;
}

void Worker::loop(std::shared_ptr<State> state) {
    for (;;) {
        std::shared_ptr<Job> job;
        {
            std::unique_lock lock(state->mutex);
            state->changed.wait(lock, [&] { return state->stopping || !state->queue.empty(); });
            // Stopping alone does not end the loop: jobs still queued are run first.
            if (state->queue.empty()) break;
            job = std::move(state->queue.front());
            state->queue.pop_front();
            state->running = job;
        }
        // Runs without the lock, so post(), abandon() and running() stay available during a long
        // job.
        job->run();
        const std::lock_guard lock(state->mutex);
        // The local `job` still holds a reference, so the job is not destroyed under the lock.
        state->running.reset();
    }
    {
        const std::lock_guard lock(state->mutex);
        state->finished = true;
    }
    state->changed.notify_all();
}

}  // namespace dbclient::threaded
