// Blocks of memory straight from the system, for large arrays whose blocks are let go of whole: a
// freed block goes back to the system at once, whichever thread made it, instead of waiting in that
// thread's malloc arena for a reuse that may never come. Pages are zero until written, and cost
// nothing until then.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

namespace dbclient {

template <class T>
struct SystemPagesDeleter {
    std::size_t bytes = 0;
    void operator()(T* block) const {
        if (block) munmap(block, bytes);
    }
};

template <class T>
using SystemPages = std::unique_ptr<T[], SystemPagesDeleter<T>>;

// Room for `count` elements; they start as all-zero bytes, so T must be content with that.
template <class T>
SystemPages<T> allocateSystemPages(std::size_t count) {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                  "elements live in the pages as bytes");
    const std::size_t bytes = count * sizeof(T);
    void* const block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) throw std::bad_alloc();
    return SystemPages<T>(static_cast<T*>(block), SystemPagesDeleter<T>{bytes});
}

}  // namespace dbclient
