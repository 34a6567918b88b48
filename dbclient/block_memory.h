// Large blocks of memory for arrays that are let go of whole, straight from the system: a freed
// block goes back at once, whichever thread made it and whichever lets go of it, so no block lingers
// in a thread's malloc arena. A block's pages cost nothing until they are written.
#pragma once

#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace dbclient {

// The bytes of every block made here and not yet let go of: what the memory tests count, since
// these blocks never pass through operator new.
inline std::atomic<long long> blockBytesHeld{0};

template <class T>
struct BlockDeleter {
    std::size_t bytes = 0;
    void operator()(T* block) const {
        if (!block) return;
        blockBytesHeld.fetch_sub(static_cast<long long>(bytes), std::memory_order_relaxed);
        munmap(block, bytes);
    }
};

template <class T>
using Block = std::unique_ptr<T[], BlockDeleter<T>>;

// When a block's pages are made: as each is first written, or all writable at once. The latter is
// for a table read at random before it is written: a read of a page never written maps the shared
// zero page, and the write after it costs a second fault and a flush of every thread's view of it.
enum class Pages { OnFirstWrite, Now };

// Room for `count` elements, which live in it as bytes, starting as zero bytes.
template <class T>
Block<T> allocateBlock(std::size_t count, Pages pages = Pages::OnFirstWrite) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "elements live in the block as bytes");
    const std::size_t bytes = count * sizeof(T);
    const int flags = MAP_PRIVATE | MAP_ANONYMOUS | (pages == Pages::Now ? MAP_POPULATE : 0);
    void* const block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    blockBytesHeld.fetch_add(static_cast<long long>(bytes), std::memory_order_relaxed);
    return Block<T>(static_cast<T*>(block), BlockDeleter<T>{bytes});
}

}  // namespace dbclient
