#include "dbclient/release_freed_memory.h"

#include <malloc.h>

#include <mutex>
#include <thread>

namespace dbclient {

void releaseFreedMemorySoon() {
    // One at a time; the program's end waits for the last, which takes milliseconds.
    static std::mutex mutex;
    static std::jthread releaser;
    const std::lock_guard lock(mutex);
    releaser = std::jthread([] { malloc_trim(0); });
}

}  // namespace dbclient
