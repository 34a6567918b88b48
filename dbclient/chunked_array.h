// An append-only array in fixed blocks: growing never copies what is already stored, so a million
// elements cost their size and not twice it while an array is being reallocated. Blocks are not
// cleared, so a block's untouched pages cost nothing. They come from the heap: an array filled and
// let go of on one thread (a catalog) leaves its memory for that thread's next one.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

namespace dbclient {

template <class T, std::size_t kBlockBits = 16>
class ChunkedArray {
  public:
    static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;

    std::size_t size() const { return size_; }

    void push_back(const T& value) { next() = value; }

    // The next element, default-constructed.
    T& emplace_back() { return next() = T(); }

    T& operator[](std::size_t index) { return blocks_[index >> kBlockBits][index & kMask]; }
    const T& operator[](std::size_t index) const { return blocks_[index >> kBlockBits][index & kMask]; }

  private:
    static constexpr std::size_t kMask = kBlockSize - 1;
    T& next() {
        if (size_ == blocks_.size() * kBlockSize)
            blocks_.push_back(std::make_unique_for_overwrite<T[]>(kBlockSize));
        return blocks_.back()[size_++ & kMask];
    }
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::size_t size_ = 0;
};

}  // namespace dbclient
