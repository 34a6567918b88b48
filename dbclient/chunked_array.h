// An append-only array in fixed blocks: growing never copies what is already stored, so a million
// elements cost their size and not twice it while an array is being reallocated. Blocks are not
// cleared for types without a constructor of their own, so a block's untouched pages cost nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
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

    // Appends `count` elements, filling the last block before starting another.
    void append(const T* values, std::size_t count) {
        while (count > 0) {
            if (size_ == blocks_.size() * kBlockSize) addBlock();
            const std::size_t room = kBlockSize - (size_ & kMask);
            const std::size_t part = count < room ? count : room;
            std::copy(values, values + part, blocks_.back().get() + (size_ & kMask));
            values += part;
            count -= part;
            size_ += part;
        }
    }

    // Copies `count` elements from `first` on to `out`.
    template <class Out>
    void copyOut(std::size_t first, std::size_t count, Out out) const {
        while (count > 0) {
            const T* block = blocks_[first >> kBlockBits].get();
            const std::size_t offset = first & kMask;
            const std::size_t part = count < kBlockSize - offset ? count : kBlockSize - offset;
            out = std::copy(block + offset, block + offset + part, out);
            first += part;
            count -= part;
        }
    }

    T& operator[](std::size_t index) { return blocks_[index >> kBlockBits][index & kMask]; }
    const T& operator[](std::size_t index) const { return blocks_[index >> kBlockBits][index & kMask]; }

  private:
    static constexpr std::size_t kMask = kBlockSize - 1;
    void addBlock() { blocks_.push_back(std::make_unique_for_overwrite<T[]>(kBlockSize)); }
    T& next() {
        if (size_ == blocks_.size() * kBlockSize) addBlock();
        return blocks_.back()[size_++ & kMask];
    }
    std::vector<std::unique_ptr<T[]>> blocks_;
    std::size_t size_ = 0;
};

}  // namespace dbclient
