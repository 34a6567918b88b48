#include "dbclient/chunked_array.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

using dbclient::BlockSource;

// Blocks of four, so every way a moved array can straddle blocks shows in a few elements.
template <bool kSourced>
using Small = dbclient::ChunkedArray<int, 2, kSourced>;

template <class Array>
std::vector<int> contents(const Array& array) {
    std::vector<int> out(array.size());
    array.copyOut(0, array.size(), out.begin());
    return out;
}

template <class Array>
Array filled(int first, std::size_t count, Array array) {
    for (std::size_t i = 0; i < count; ++i) array.push_back(first + static_cast<int>(i));
    return array;
}

// Every size of both arrays up to three blocks and a bit, and every skip that leaves something.
template <class Array>
void checkAppendFrom(BlockSource here, BlockSource there) {
    for (std::size_t before = 0; before <= 13; ++before)
        for (std::size_t moved = 0; moved <= 13; ++moved)
            for (std::size_t skip = 0; skip <= moved; ++skip) {
                Array target = filled(0, before, Array(here));
                Array source = filled(1000, moved, Array(there));
                std::vector<int> expected = contents(target);
                for (std::size_t i = skip; i < moved; ++i) expected.push_back(-(1000 + static_cast<int>(i)));
                target.appendFrom(std::move(source), skip, [](const int& value, int& out) { out = -value; });
                SCOPED_TRACE(testing::Message()
                             << "before " << before << ", moved " << moved << ", skip " << skip);
                ASSERT_EQ(contents(target), expected);
                EXPECT_EQ(source.size(), 0u);
                // The array grows on from there as any other.
                target.push_back(7);
                target.push_back(8);
                expected.push_back(7);
                expected.push_back(8);
                ASSERT_EQ(contents(target), expected);
            }
}

TEST(ChunkedArray, AppendFromKeepsOrderAcrossEveryBlockBoundary) {
    checkAppendFrom<Small<false>>(BlockSource::Heap, BlockSource::Heap);
}

TEST(ChunkedArray, AppendFromMixesHeapAndSystemBlocks) {
    checkAppendFrom<Small<true>>(BlockSource::Heap, BlockSource::System);
    checkAppendFrom<Small<true>>(BlockSource::System, BlockSource::Heap);
}

}  // namespace
