// A tree's nodes in blocks that never move, numbered from 0 in the order they are added. A join
// links another array's blocks in after the last one as they are, so the block before them may end
// unfilled: each run of numbers says where in its block it starts.
#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "dbclient/block_memory.h"

namespace schema {

template <class T, std::size_t kBlockBits = 16>
class NodeBlocks {
  public:
    static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;

    std::size_t size() const { return size_; }

    // The next element, default-constructed.
    T& emplace_back() {
        if (runs_.empty() || size_ == runs_.back().end) addBlock();
        const Run& run = runs_.back();
        return run.at[size_++ - run.first] = T();
    }

    // The walk adds under recent nodes, which are in the last run.
    T& operator[](std::size_t index) {
        const Run& last = runs_.back();
        if (index >= last.first) [[likely]]
            return last.at[index - last.first];
        return find(index);
    }
    const T& operator[](std::size_t index) const { return const_cast<NodeBlocks&>(*this)[index]; }

    // Appends the elements of `from` after its first `skip`, each changed where it is by
    // `change(element)`, takes over `from`'s blocks and leaves it empty.
    template <class Change>
    void link(NodeBlocks&& from, std::size_t skip, Change change) {
        for (const Run& run : from.runs_) {
            const std::size_t first = std::max(run.first, skip);
            const std::size_t end = std::min(run.end, from.size_);
            if (first >= end) continue;
            T* const at = run.at + (first - run.first);
            for (std::size_t i = 0; i < end - first; ++i) change(at[i]);
            // The run before ends where this one begins; room after the last element stays
            // usable, as the next element goes there.
            if (!runs_.empty()) runs_.back().end = size_;
            runs_.push_back(Run{at, size_, size_ + (run.end - first)});
            size_ += end - first;
        }
        std::move(from.blocks_.begin(), from.blocks_.end(), std::back_inserter(blocks_));
        from.blocks_.clear();
        from.runs_.clear();
        from.size_ = 0;
    }

  private:
    // Numbers [first, end) live at at[0] on; only the last run may have room left.
    struct Run {
        T* at;
        std::size_t first;
        std::size_t end;
    };
    T& find(std::size_t index) {
        const auto after = std::upper_bound(runs_.begin(), runs_.end(), index,
                                            [](std::size_t i, const Run& run) { return i < run.first; });
        const Run& run = *(after - 1);
        return run.at[index - run.first];
    }
    void addBlock() {
        blocks_.push_back(dbclient::allocateBlock<T>(kBlockSize));
        runs_.push_back(Run{blocks_.back().get(), size_, size_ + kBlockSize});
    }

    std::vector<dbclient::Block<T>> blocks_;
    std::vector<Run> runs_;
    std::size_t size_ = 0;
};

}  // namespace schema
