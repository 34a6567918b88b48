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
    // in full, and leaves `from` empty. This array's last block is filled first; the rest stay in
    // `from`'s blocks, moved forward in place, which become this array's. So moving a large array
    // costs neither a second copy's memory nor fresh pages beyond that last block's.
    template <class Change>
    void appendFrom(ChunkedArray&& from, std::size_t skip, Change change) {
        const std::size_t total = from.size_;
        std::size_t at = skip;
        if (!blocks_.empty()) {
            T* const last = blocks_.back().get();
            for (; at < total && size_ < blocks_.size() * kBlockSize; ++at, ++size_) {
                const T value = from[at];
                change(value, last[size_ & kMask]);
            }
        }
        // Block b of `from` now takes its elements from `at` on, which are never behind where they
        // are written, so each is read before its place is overwritten.
        const std::size_t shift = at;
        for (std::size_t block = 0; block < from.blocks_.size(); ++block) {
            const std::size_t first = block * kBlockSize + shift;
            if (first >= total) break;
            const std::size_t count = std::min(kBlockSize, total - first);
            T* const out = from.blocks_[block].get();
            std::size_t q = 0;
            if (shift < kBlockSize) {
                // Those still in this block, then those of the next.
                const std::size_t here = std::min(count, kBlockSize - shift);
                const T* const in = out + shift;
                for (; q < here; ++q) {
                    const T value = in[q];
                    change(value, out[q]);
                }
            }
            for (; q < count; ++q) {
                const T value = from[first + q];
                change(value, out[q]);
            }
            blocks_.push_back(std::move(from.blocks_[block]));
            size_ += count;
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
