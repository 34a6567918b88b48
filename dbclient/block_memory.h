// Large blocks of memory for arrays that are let go of whole, from the heap or straight from the
// system. The heap reuses what the thread freed before; the system takes a freed block back at once,
// whichever thread made it, so a block made on one thread and let go of on another does not linger
// in the first one's malloc arena. Either way a block's pages cost nothing until they are written.
#pragma once

#include <sys/mman.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

namespace dbclient {

enum class BlockSource { Heap, System };

// The bytes of every block made here and not yet let go of, from either source: what the memory
// tests count, since these blocks never pass through operator new.
inline std::atomic<long long> blockBytesHeld{0};

namespace detail {
inline void countBlock(long long bytes) {
    blockBytesHeld.fetch_add(bytes, std::memory_order_relaxed);
}
}  // namespace detail

template <class T>
struct BlockDeleter {
    std::size_t bytes = 0;
    bool fromSystem = false;
    void operator()(T* block) const {
        if (!block) return;
        detail::countBlock(-static_cast<long long>(bytes));
        if (fromSystem)
            munmap(block, bytes);
        else
            std::free(block);
    }
};

template <class T>
using Block = std::unique_ptr<T[], BlockDeleter<T>>;

// Room for `count` elements, which live in it as bytes: from the system they start as zero bytes,
// from the heap as whatever was there.
template <class T>
Block<T> allocateBlock(std::size_t count, BlockSource source) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "elements live in the block as bytes");
    const std::size_t bytes = count * sizeof(T);
    if (source == BlockSource::Heap) {
        void* const block = std::malloc(bytes);
        if (!block) throw std::bad_alloc();
        detail::countBlock(static_cast<long long>(bytes));
        return Block<T>(static_cast<T*>(block), BlockDeleter<T>{bytes, false});
    }
    void* const block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    detail::countBlock(static_cast<long long>(bytes));
    return Block<T>(static_cast<T*>(block), BlockDeleter<T>{bytes, true});
}

// Room for `count` elements from the system, as zero bytes, every page made writable at once. For a
// table read at random before it is written: a read of a page never written maps the shared zero
// page, and the write after it costs a second fault and a flush of every thread's view of it.
template <class T>
Block<T> allocateZeroedBlock(std::size_t count) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "elements live in the block as bytes");
    const std::size_t bytes = count * sizeof(T);
    void* const block =
        mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    detail::countBlock(static_cast<long long>(bytes));
    return Block<T>(static_cast<T*>(block), BlockDeleter<T>{bytes, true});
}

}  // namespace dbclient
