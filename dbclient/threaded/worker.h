// The thread that owns one connection: it runs that connection's jobs one after another, in the
// order they were posted.
#pragma once

#include <deque>
#include <memory>
#include <thread>

#include "dbclient/threaded/job.h"

namespace dbclient::threaded {

class Worker {
  public:
    Worker();
    // Lets the queued jobs run, then ends the thread; a job stuck on a server that never answers
    // is left to end by itself rather than holding up the window.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void post(std::shared_ptr<Job> job);
    // The running job will not be waited for on destruction (a sign-in the user gave up on).
    void abandon();
    // The job running now, if any.
    std::shared_ptr<Job> running() const;

  private:
    struct State;
    static void loop(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace dbclient::threaded
