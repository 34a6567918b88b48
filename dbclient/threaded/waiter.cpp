/*
 * Keeps one waiter for the whole process behind a mutex; installing replaces the previous one, and
 * callers receive shared ownership, so a replaced waiter lives until its last user drops it.
 */
#include "dbclient/threaded/waiter.h"

#include <mutex>

namespace dbclient::threaded {

namespace {

std::mutex& waiterMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<Waiter>& waiterSlot() {
    static std::shared_ptr<Waiter> waiter;
    return waiter;
}

}  // namespace

void installWaiter(std::shared_ptr<Waiter> waiter) {
    const std::lock_guard lock(waiterMutex());
    waiterSlot() = std::move(waiter);
}

std::shared_ptr<Waiter> installedWaiter() {
    const std::lock_guard lock(waiterMutex());
    return waiterSlot();
}

}  // namespace dbclient::threaded
