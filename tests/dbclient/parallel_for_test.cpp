// The loop the catalog reads run in parts: every step once, in its part's range, and a failure in
// any part (or beside them) reaches the caller only after every part has finished.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "dbclient/parallel_for.h"

namespace {

TEST(ParallelFor, EveryStepRunsOnceInItsPart) {
    struct Case {
        std::size_t count, parts;
    };
    for (const Case c :
         {Case{0, 1}, Case{1, 4}, Case{5, 1}, Case{5, 5}, Case{7, 3}, Case{1000, 4}, Case{3, 8}}) {
        std::vector<std::atomic<int>> seen(c.count);
        std::vector<std::atomic<int>> partOf(c.count);
        std::atomic<int> besides = 0;
        dbclient::parallelFor(
            c.count, c.parts,
            [&](std::size_t first, std::size_t last, std::size_t part) {
                for (std::size_t i = first; i < last; ++i) {
                    ++seen[i];
                    partOf[i] = static_cast<int>(part);
                }
            },
            [&] { ++besides; });
        EXPECT_EQ(besides, 1);
        for (std::size_t i = 0; i < c.count; ++i) {
            EXPECT_EQ(seen[i], 1) << c.count << " in " << c.parts << ", step " << i;
            // Parts are contiguous and in order.
            if (i > 0) {
                EXPECT_LE(partOf[i - 1], partOf[i]);
            }
        }
    }
}

TEST(ParallelFor, AFailingPartReachesTheCallerAfterTheOthersFinish) {
    std::atomic<int> done = 0;
    EXPECT_THROW(dbclient::parallelFor(400, 4,
                                       [&](std::size_t first, std::size_t last, std::size_t part) {
                                           if (part == 1) throw std::runtime_error("part 1");
                                           done += static_cast<int>(last - first);
                                       }),
                 std::runtime_error);
    EXPECT_EQ(done, 300);
    // The first failure in range order wins, and a failure beside the parts is not lost either.
    try {
        dbclient::parallelFor(
            400, 4,
            [&](std::size_t, std::size_t, std::size_t part) {
                if (part >= 2) throw std::runtime_error("part " + std::to_string(part));
            },
            [] {});
        ADD_FAILURE() << "no failure";
    } catch (const std::runtime_error& failure) {
        EXPECT_STREQ(failure.what(), "part 2");
    }
    EXPECT_THROW(
        dbclient::parallelFor(
            10, 2, [](std::size_t, std::size_t, std::size_t) {}, [] { throw std::logic_error("beside"); }),
        std::logic_error);
}

}  // namespace
