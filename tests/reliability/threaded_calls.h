// Every connection made while one of these lives has a worker thread, as in the program.
#pragma once

#include <memory>

#include "dbclient/threaded/waiter.h"
#include "waiting/event_loop_waiter.h"

namespace reliability {

struct ThreadedCalls {
    ThreadedCalls() { dbclient::threaded::installWaiter(std::make_shared<EventLoopWaiter>()); }
    ~ThreadedCalls() { dbclient::threaded::installWaiter(nullptr); }
    ThreadedCalls(const ThreadedCalls&) = delete;
    ThreadedCalls& operator=(const ThreadedCalls&) = delete;
};

}  // namespace reliability
