// An append-only array in fixed blocks: growing never copies what is already stored, so a million
// elements cost their size and not twice it while an array is being reallocated. Blocks are not
// cleared for types without a constructor of their own, so a block's untouched pages cost nothing.
#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "dbclient/block_memory.h"

namespace dbclient {

// With `kSourced`, each array says where its blocks come from (block_memory.h), and arrays of
// either source may hand blocks to each other.
template <class T, std::size_t kBlockBits = 16, bool kSourced = false>
class ChunkedArray {
  public:
    ChunkedArray() = default;
    explicit ChunkedArray(BlockSource source) : source_(source) {}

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

    // Appends the elements of `from` after its first `skip`, each as `change(element, out)` writes it
    // in full, and leaves `from` empty. Its blocks serve as this array's new blocks once read, so
    // moving a large array costs neither a second copy's memory nor fresh pages.
    template <class Change>
    void appendFrom(ChunkedArray&& from, std::size_t skip, Change change) {
        std::vector<Block> read;
        for (std::size_t block = 0; block < from.blocks_.size(); ++block) {
            const std::size_t count = std::min(kBlockSize, from.size_ - block * kBlockSize);
            const T* const values = from.blocks_[block].get();
            for (std::size_t i = block == 0 ? skip : 0; i < count; ++i) {
                if (size_ == blocks_.size() * kBlockSize) {
                    if (read.empty()) {
                        addBlock();
                    } else {
                        blocks_.push_back(std::move(read.back()));
                        read.pop_back();
                    }
                }
                change(values[i], blocks_.back()[size_++ & kMask]);
            }
            read.push_back(std::move(from.blocks_[block]));
        }
        from.blocks_.clear();
        from.size_ = 0;
    }

    T& operator[](std::size_t index) { return blocks_[index >> kBlockBits][index & kMask]; }
    const T& operator[](std::size_t index) const { return blocks_[index >> kBlockBits][index & kMask]; }

  private:
    static constexpr std::size_t kMask = kBlockSize - 1;
    using Block = std::conditional_t<kSourced, dbclient::Block<T>, std::unique_ptr<T[]>>;
    void addBlock() {
        if constexpr (kSourced)
            blocks_.push_back(allocateBlock<T>(kBlockSize, source_));
        else
            blocks_.push_back(std::make_unique_for_overwrite<T[]>(kBlockSize));
    }
    T& next() {
        if (size_ == blocks_.size() * kBlockSize) addBlock();
        return blocks_.back()[size_++ & kMask];
    }
    std::vector<Block> blocks_;
    std::size_t size_ = 0;
    BlockSource source_ = BlockSource::Heap;
};

}  // namespace dbclient
