// The loop the catalog reads and the walk run in parts: every step once, in its part's range, the
// parts at once on one pool made once, and a failure in any part (or beside them) reaches the
// caller only after every part has finished.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <numeric>
#include <set>
#include <stdexcept>
#include <vector>

#include "dbclient/parallel_for.h"
#include "dbclient/work_pool.h"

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

TEST(ParallelFor, ThePartsRunAtOnce) {
    // Each part waits until every part has begun: run one after another, the first never sees the rest.
    const std::size_t parts = std::min<std::size_t>(4, dbclient::poolThreads());
    if (parts < 2) GTEST_SKIP() << "a pool of one thread";
    std::atomic<std::size_t> begun = 0;
    std::atomic<std::size_t> sawAll = 0;
    dbclient::parallelFor(parts * 10, parts, [&](std::size_t, std::size_t, std::size_t) {
        ++begun;
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (begun < parts && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        if (begun == parts) ++sawAll;
    });
    EXPECT_EQ(sawAll, parts);
}

TEST(ParallelFor, EveryCallRunsOnTheSameFewThreads) {
    // A thread started per call would give a fresh thread id to every part of every call.
    std::mutex mutex;
    std::set<pid_t> threads;
    constexpr std::size_t kCalls = 30;
    for (std::size_t call = 0; call < kCalls; ++call)
        dbclient::parallelFor(400, 4, [&](std::size_t, std::size_t, std::size_t) {
            const std::lock_guard lock(mutex);
            threads.insert(gettid());
        });
    EXPECT_LE(threads.size(), dbclient::poolThreads()) << "threads seen over " << kCalls << " calls";
    EXPECT_LE(dbclient::poolThreads(), dbclient::kPoolThreadsMost);
}

TEST(PartsInOrder, KeepsItsBodyAfterItsMaker) {
    // The body is a temporary with state of its own; the parts run only after the constructor returned.
    std::atomic<bool> go = false;
    std::vector<long> sums(3);
    {
        dbclient::PartsInOrder running(300, 3,
                                       [&go, &sums, values = std::vector<long>(300, 7)](
                                           std::size_t first, std::size_t last, std::size_t part) {
                                           while (!go) std::this_thread::yield();
                                           sums[part] =
                                               std::accumulate(values.begin() + static_cast<long>(first),
                                                               values.begin() + static_cast<long>(last), 0L);
                                       });
        go = true;
        for (std::size_t part = 0; part < 3; ++part) running.wait(part);
    }
    EXPECT_EQ(sums, (std::vector<long>{700, 700, 700}));
}

}  // namespace
