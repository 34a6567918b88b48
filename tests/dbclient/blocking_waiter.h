// A waiter for the component's own tests, which have no window: the caller blocks until the
// worker is done, and results of background work run at the start of the next wait.
#pragma once

#include <deque>
#include <functional>
#include <mutex>

#include "dbclient/threaded/waiter.h"

namespace dbclienttest {

class BlockingWaiter : public dbclient::threaded::Waiter {
  public:
    void wait(dbclient::threaded::Wait& wait) override {
        for (;;) {
            std::function<void()> task;
            {
                const std::lock_guard lock(mutex_);
                if (posted_.empty()) break;
                task = std::move(posted_.front());
                posted_.pop_front();
            }
            task();
        }
        while (!wait.waitFor(std::chrono::milliseconds(100))) {
        }
    }
    void post(std::function<void()> task) override {
        const std::lock_guard lock(mutex_);
        posted_.push_back(std::move(task));
    }

  private:
    std::mutex mutex_;
    std::deque<std::function<void()>> posted_;
};

}  // namespace dbclienttest
