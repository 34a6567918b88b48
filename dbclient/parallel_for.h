// Runs a loop over [0, count) in up to `parts` contiguous ranges at once, each on a thread of its
// own. Returns when all are done; the first failure, in range order, passes to the caller.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace dbclient {

// How many parts a loop of `count` steps is worth: one below `serialBelow` steps, at most `most`.
inline std::size_t partsFor(std::size_t count, std::size_t serialBelow, std::size_t most) {
    if (count < serialBelow) return 1;
    const std::size_t cores = std::thread::hardware_concurrency();
    std::size_t parts = cores == 0 ? 1 : cores;
    if (parts > most) parts = most;
    return parts > count ? (count == 0 ? 1 : count) : parts;
}

// The range of part `part` of `parts` over `count` steps.
inline std::pair<std::size_t, std::size_t> partRange(std::size_t count, std::size_t parts, std::size_t part) {
    return {count * part / parts, count * (part + 1) / parts};
}

// The same, the calling thread doing `alongside` meanwhile; every part has a thread of its own, and
// one that cannot be started runs on the calling thread before `alongside`.
template <class Body, class Alongside>
void parallelFor(std::size_t count, std::size_t parts, const Body& body, const Alongside& alongside) {
    if (parts <= 1 || count <= 1) {
        alongside();
        body(std::size_t{0}, count, std::size_t{0});
        return;
    }
    std::vector<std::exception_ptr> failures(parts + 1);
    const auto run = [&](std::size_t part) {
        const auto [first, last] = partRange(count, parts, part);
        try {
            body(first, last, part);
        } catch (...) {
            failures[part] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(parts);
        for (std::size_t part = 0; part < parts; ++part) {
            // Without a thread to spare the part still runs, here.
            try {
                helpers.emplace_back(run, part);
            } catch (const std::system_error&) {
                run(part);
            }
        }
        try {
            alongside();
        } catch (...) {
            failures[parts] = std::current_exception();
        }
    }
    for (const auto& failure : failures)
        if (failure) std::rethrow_exception(failure);
}

// The parts of a loop over [0, count), each started on a thread of its own, to be taken in order as
// each ends while later ones still run. A part that cannot be started runs at once, here. The
// destructor waits for every part, so `body` may refer to what outlives this.
class PartsInOrder {
  public:
    template <class Body>
    PartsInOrder(std::size_t count, std::size_t parts, const Body& body)
        : failures_(parts), done_(std::make_unique<std::atomic<bool>[]>(parts)) {
        helpers_.reserve(parts);
        for (std::size_t part = 0; part < parts; ++part) {
            const auto run = [this, &body, count, parts, part] {
                const auto [first, last] = partRange(count, parts, part);
                try {
                    body(first, last, part);
                } catch (...) {
                    failures_[part] = std::current_exception();
                }
                done_[part].store(true, std::memory_order_release);
                done_[part].notify_one();
            };
            try {
                helpers_.emplace_back(run);
            } catch (const std::system_error&) {
                run();
            }
        }
    }
    PartsInOrder(const PartsInOrder&) = delete;
    PartsInOrder& operator=(const PartsInOrder&) = delete;

    // Until `part` has ended; its failure passes to the caller.
    void wait(std::size_t part) {
        done_[part].wait(false, std::memory_order_acquire);
        if (failures_[part]) std::rethrow_exception(failures_[part]);
    }

  private:
    std::vector<std::exception_ptr> failures_;
    std::unique_ptr<std::atomic<bool>[]> done_;
    std::vector<std::jthread> helpers_;  // last: joined before the rest goes
};

template <class Body>
void parallelFor(std::size_t count, std::size_t parts, const Body& body) {
    parallelFor(count, parts, body, [] {});
}

}  // namespace dbclient
