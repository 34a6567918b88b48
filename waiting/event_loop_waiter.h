// The window's waiter: a command that needs the database waits in a local event loop, so the
// windows keep painting; input to them is held off meanwhile, and a wait longer than 300 ms shows
// the progress window with Cancel.
#pragma once

#include <QElapsedTimer>
#include <chrono>

#include "dbclient/threaded/waiter.h"

class EventLoopWaiter : public dbclient::threaded::Waiter {
  public:
    struct Timing {
        std::chrono::milliseconds blockFirst{3};     // short calls return without an event loop
        std::chrono::milliseconds showAfter{300};    // when the progress window appears
        std::chrono::milliseconds cancelGrace{150};  // how long a cancelled step may take to stop
    };
    EventLoopWaiter() = default;
    explicit EventLoopWaiter(Timing timing) : timing_(timing) {}

    void wait(dbclient::threaded::Wait& wait) override;
    void post(std::function<void()> task) override;
    void breathe() override;

  private:
    Timing timing_;
    QElapsedTimer sinceBreath_;
};
