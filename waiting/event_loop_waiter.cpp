#include "waiting/event_loop_waiter.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <memory>
#include <mutex>

#include "waiting/input_blocker.h"
#include "waiting/progress_window.h"

namespace {

// The loop a notice from the worker ends; cleared once the wait has returned.
struct LoopSlot {
    QEventLoop* loop = nullptr;
};

QWidget* ownerWindow() {
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible()) return window;
    return nullptr;
}

// Qt hands a queued functor over under locks of its own, which ThreadSanitizer does not see. The
// task is also handed over under this lock and taken under it, so that the detector sees the order.
std::mutex handOverLock;

struct HandedOver {
    std::function<void()> task;
    void operator()() const {
        { const std::lock_guard<std::mutex> taken(handOverLock); }
        task();
    }
};

void postToWindowThread(std::function<void()> task) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    const std::lock_guard<std::mutex> handing(handOverLock);
    QMetaObject::invokeMethod(app, HandedOver{std::move(task)}, Qt::QueuedConnection);
}

}  // namespace

void EventLoopWaiter::post(std::function<void()> task) {
    postToWindowThread(std::move(task));
}

void EventLoopWaiter::breathe() {
    if (sinceBreath_.isValid() && sinceBreath_.elapsed() < 25) return;
    {
        const InputBlocker blocker;
        QCoreApplication::processEvents();
    }
    sinceBreath_.start();
}

void EventLoopWaiter::wait(dbclient::threaded::Wait& wait) {
    if (wait.waitFor(timing_.blockFirst)) return;

    const InputBlocker blocker;
    QEventLoop loop;
    auto slot = std::make_shared<LoopSlot>();
    slot->loop = &loop;
    // A wait given up on may end after this waiter is gone: the notice needs nothing of it.
    wait.whenDone([slot] {
        postToWindowThread([slot] {
            if (slot->loop) slot->loop->quit();
        });
    });

    QElapsedTimer clock;
    clock.start();
    QElapsedTimer sinceCancel;
    std::unique_ptr<ProgressWindow> window;
    const auto cancel = [&] {
        if (sinceCancel.isValid()) return;
        sinceCancel.start();
        wait.cancel();
        if (window) window->showCancelling();
    };
    const auto tick = [&] {
        if (wait.done()) {
            loop.quit();
            return;
        }
        // A server that does not take the cancel (a hung session) is not waited for: its work
        // goes on where it runs, and the step fails now.
        if (sinceCancel.isValid() && sinceCancel.elapsed() >= timing_.cancelGrace.count()) {
            loop.quit();
            return;
        }
        if (!window && clock.elapsed() >= timing_.showAfter.count()) {
            window = std::make_unique<ProgressWindow>(ownerWindow());
            QObject::connect(window.get(), &ProgressWindow::cancelRequested, window.get(), cancel);
            window->showProgress(QString::fromStdString(wait.description()), clock.elapsed());
            window->show();
        }
        if (window) window->showProgress(QString::fromStdString(wait.description()), clock.elapsed());
    };
    QTimer timer;
    timer.setInterval(25);
    QObject::connect(&timer, &QTimer::timeout, &loop, tick);
    timer.start();
    if (!wait.done()) loop.exec();
    slot->loop = nullptr;
    timer.stop();
    if (window) window->hide();
}
