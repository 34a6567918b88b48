#include "dbclient/work_pool.h"

#include <tbb/info.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <memory>

#if defined(KV_TSAN_ANNOTATE)
#include <sanitizer/tsan_interface.h>
#endif

namespace dbclient {

namespace {

thread_local bool onPoolThread = false;

// The pool hands a task over inside oneTBB, which ThreadSanitizer does not see (this file is built
// without it, like the library): tell it that what the caller did before handing a task over
// happens before the task runs.
void handedOver([[maybe_unused]] const void* task) {
#if defined(KV_TSAN_ANNOTATE)
    __tsan_release(const_cast<void*>(task));
#endif
}
void takenOver([[maybe_unused]] const void* task) {
#if defined(KV_TSAN_ANNOTATE)
    __tsan_acquire(const_cast<void*>(task));
#endif
}

tbb::task_arena& arena() {
    // No slot is kept for a calling thread: every one of them is a worker, so a task enqueued from
    // any thread starts without waiting for that thread to join.
    static tbb::task_arena pool(
        static_cast<int>(std::clamp<std::size_t>(static_cast<std::size_t>(tbb::info::default_concurrency()),
                                                 1, kPoolThreadsMost)),
        0);
    return pool;
}

}  // namespace

std::size_t poolThreads() {
    return static_cast<std::size_t>(arena().max_concurrency());
}

void runInPool(std::function<void()> task) {
    if (onPoolThread) {
        task();
        return;
    }
    auto held = std::make_shared<std::function<void()>>(std::move(task));
    handedOver(held.get());
    arena().enqueue([held = std::move(held)] {
        takenOver(held.get());
        onPoolThread = true;
        (*held)();
        onPoolThread = false;
    });
}

}  // namespace dbclient
