#include "schema/node_blocks.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace {

// Blocks of four, so every way a linked array can straddle blocks shows in a few elements.
using Small = schema::NodeBlocks<int, 2>;

std::vector<int> contents(const Small& array) {
    std::vector<int> out;
    for (std::size_t i = 0; i < array.size(); ++i) out.push_back(array[i]);
    return out;
}

void fill(Small& array, int first, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) array.emplace_back() = first + static_cast<int>(i);
}

// Every size of both arrays up to three blocks and a bit, every skip that leaves something, and
// arrays that were themselves linked before.
TEST(NodeBlocks, LinkKeepsOrderAcrossEveryBlockBoundary) {
    for (std::size_t before = 1; before <= 13; ++before)
        for (std::size_t linked = 1; linked <= 13; ++linked)
            for (std::size_t skip = 0; skip <= linked; ++skip)
                for (const bool twice : {false, true}) {
                    Small target;
                    fill(target, 0, before);
                    Small from;
                    std::vector<int> expected = contents(target);
                    if (twice) {
                        // `from` is itself two arrays linked, the first ending unfilled.
                        fill(from, 1000, 3);
                        Small inner;
                        fill(inner, 1003, linked);
                        from.link(std::move(inner), 0, [](int&) {});
                    } else {
                        fill(from, 1000, linked);
                    }
                    for (std::size_t i = skip; i < from.size(); ++i)
                        expected.push_back(-(1000 + static_cast<int>(i)));
                    target.link(std::move(from), skip, [](int& value) { value = -value; });
                    SCOPED_TRACE(testing::Message() << "before " << before << ", linked " << linked
                                                    << ", skip " << skip << (twice ? ", linked twice" : ""));
                    ASSERT_EQ(contents(target), expected);
                    EXPECT_EQ(from.size(), 0u);
                    // The array grows on from there as any other, across the next block boundaries.
                    for (int more = 0; more < 6; ++more) {
                        target.emplace_back() = 7 + more;
                        expected.push_back(7 + more);
                    }
                    ASSERT_EQ(contents(target), expected);
                    // An element written through an index is read back at it.
                    for (std::size_t i = 0; i < target.size(); ++i) target[i] += 1;
                    for (int& value : expected) value += 1;
                    ASSERT_EQ(contents(target), expected);
                }
}

}  // namespace
