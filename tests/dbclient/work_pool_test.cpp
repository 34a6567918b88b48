// The one pool of threads: what is handed to it runs, once, on threads of its own and at once, and a
// task that hands over another from inside the pool runs it there and then.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "dbclient/work_pool.h"

namespace {

using namespace std::chrono_literals;

// Counts up from the pool's threads; the test thread waits for a number, with a limit so that a
// lost task fails the test instead of hanging it.
class Tally {
  public:
    void add() {
        const std::lock_guard lock(mutex_);
        ++count_;
        changed_.notify_all();
    }
    bool waitFor(std::size_t count, std::chrono::seconds limit = 20s) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, limit, [&] { return count_ >= count; });
    }
    std::size_t count() {
        const std::lock_guard lock(mutex_);
        return count_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t count_ = 0;
};

TEST(WorkPool, AsManyTasksAsThreadsRunAtOnceAwayFromTheCaller) {
    // Each task waits until every one has begun: run one after another, or on the caller, the first
    // never sees the rest.
    const std::size_t tasks = dbclient::poolThreads();
    ASSERT_LE(tasks, dbclient::kPoolThreadsMost);
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "a machine of one processor";
    ASSERT_GE(tasks, 2u) << "a pool of one thread runs everything one after another";
    Tally begun, finished;
    std::atomic<std::size_t> sawAll = 0;
    std::atomic<std::size_t> onCaller = 0;
    const auto caller = std::this_thread::get_id();
    for (std::size_t i = 0; i < tasks; ++i)
        dbclient::runInPool([&] {
            if (std::this_thread::get_id() == caller) ++onCaller;
            begun.add();
            if (begun.waitFor(tasks, 10s)) ++sawAll;
            finished.add();
        });
    ASSERT_TRUE(finished.waitFor(tasks)) << finished.count() << " of " << tasks << " finished";
    EXPECT_EQ(sawAll, tasks);
    EXPECT_EQ(onCaller, 0u);
}

TEST(WorkPool, EveryTaskHandedOverFromManyThreadsRunsOnce) {
    constexpr std::size_t kCallers = 6;
    constexpr std::size_t kEach = 2000;
    std::vector<std::atomic<int>> runs(kCallers * kEach);
    Tally done;
    std::mutex mutex;
    std::set<std::thread::id> threads;
    {
        std::vector<std::jthread> callers;
        for (std::size_t c = 0; c < kCallers; ++c)
            callers.emplace_back([&, c] {
                for (std::size_t i = 0; i < kEach; ++i)
                    dbclient::runInPool([&, slot = c * kEach + i] {
                        ++runs[slot];
                        {
                            const std::lock_guard lock(mutex);
                            threads.insert(std::this_thread::get_id());
                        }
                        done.add();
                    });
            });
    }
    ASSERT_TRUE(done.waitFor(runs.size())) << done.count() << " of " << runs.size() << " ran";
    for (std::size_t slot = 0; slot < runs.size(); ++slot) EXPECT_EQ(runs[slot], 1) << "task " << slot;
    // However many threads hand tasks over, they run on the pool's few.
    EXPECT_LE(threads.size(), dbclient::poolThreads());
}

TEST(WorkPool, ATaskHandedOverInsideThePoolRunsThereAndThen) {
    Tally done;
    std::atomic<bool> ranBeforeReturn = false;
    std::atomic<bool> sameThread = false;
    dbclient::runInPool([&] {
        const auto outer = std::this_thread::get_id();
        bool ran = false;
        dbclient::runInPool([&] {
            ran = true;
            sameThread = std::this_thread::get_id() == outer;
        });
        ranBeforeReturn = ran;
        done.add();
    });
    ASSERT_TRUE(done.waitFor(1));
    EXPECT_TRUE(ranBeforeReturn);
    EXPECT_TRUE(sameThread);
}

}  // namespace
