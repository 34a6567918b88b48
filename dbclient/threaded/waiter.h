// How the window's thread waits for a connection's worker: the window installs a waiter that
// keeps painting while it waits, shows what it waits for and offers Cancel. dbclient has no
// widgets, so the waiter comes from above.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace dbclient::threaded {

// One wait, as the waiter sees it.
class Wait {
  public:
    virtual ~Wait() = default;
    virtual bool done() const = 0;
    // Blocks up to `limit`; true once done.
    virtual bool waitFor(std::chrono::milliseconds limit) const = 0;
    // `notify` runs once, on another thread, when the wait is over (at once when it is).
    virtual void whenDone(std::function<void()> notify) = 0;
    // What is being waited for now, in plain words ("Counting the rows of public.emp").
    virtual std::string description() const = 0;
    // Stops the work where it runs; the wait then ends soon, and the step fails.
    virtual void cancel() = 0;
};

class Waiter {
  public:
    virtual ~Waiter() = default;
    // Returns when the wait is done, or soon after it was cancelled.
    virtual void wait(Wait& wait) = 0;
    // Runs `task` on the window's thread later; results of background work come back this way.
    virtual void post(std::function<void()> task) = 0;
    // Called often during long work on the window's own thread (a walk over metadata already in
    // memory): lets the windows paint now and then, input still held off.
    virtual void breathe() {}
};

// With a waiter installed, every session connects through a worker thread of its own; without one
// (the component's own tests), calls run on the caller's thread as before.
void installWaiter(std::shared_ptr<Waiter> waiter);
std::shared_ptr<Waiter> installedWaiter();

}  // namespace dbclient::threaded
