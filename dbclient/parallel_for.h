// Runs a loop over [0, count) in up to `parts` contiguous ranges at once, on the threads of the one
// pool. Returns when all are done; the first failure, in range order, passes to the caller.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "dbclient/work_pool.h"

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

// The parts of a loop over [0, count), each run on the pool, to be taken in order as each ends
// while later ones still run. The body is kept here, and the destructor waits for every part, so
// `body` may refer to what outlives this.
class PartsInOrder {
  public:
    using Body = std::function<void(std::size_t first, std::size_t last, std::size_t part)>;

    PartsInOrder(std::size_t count, std::size_t parts, Body body)
        : state_(std::make_shared<State>(std::move(body), parts)) {
        for (std::size_t part = 0; part < parts; ++part) {
            const auto [first, last] = partRange(count, parts, part);
            // The task holds the state, so its last touch of it is safe however soon this goes.
            runInPool([state = state_, first, last, part] {
                std::exception_ptr failure;
                try {
                    state->body(first, last, part);
                } catch (...) {
                    failure = std::current_exception();
                }
                const std::lock_guard lock(state->mutex);
                state->failures[part] = failure;
                state->done[part] = true;
                state->changed.notify_all();
            });
        }
    }
    PartsInOrder(const PartsInOrder&) = delete;
    PartsInOrder& operator=(const PartsInOrder&) = delete;
    ~PartsInOrder() {
        for (std::size_t part = 0; part < state_->done.size(); ++part) waitFor(part);
    }

    // Until `part` has ended; its failure passes to the caller.
    void wait(std::size_t part) {
        waitFor(part);
        if (state_->failures[part]) std::rethrow_exception(state_->failures[part]);
    }

  private:
    struct State {
        State(Body b, std::size_t parts) : body(std::move(b)), failures(parts), done(parts) {}
        const Body body;
        std::mutex mutex;
        std::condition_variable changed;
        std::vector<std::exception_ptr> failures;
        std::vector<char> done;
    };

    void waitFor(std::size_t part) {
        std::unique_lock lock(state_->mutex);
        state_->changed.wait(lock, [&] { return state_->done[part] != 0; });
    }

    std::shared_ptr<State> state_;
};

// The same, the calling thread doing `alongside` meanwhile.
template <class Body, class Alongside>
void parallelFor(std::size_t count, std::size_t parts, const Body& body, const Alongside& alongside) {
    if (parts <= 1 || count <= 1) {
        alongside();
        body(std::size_t{0}, count, std::size_t{0});
        return;
    }
    std::exception_ptr failure;
    {
        PartsInOrder running(count, parts, std::cref(body));
        std::exception_ptr besides;
        try {
            alongside();
        } catch (...) {
            besides = std::current_exception();
        }
        for (std::size_t part = 0; part < parts; ++part) {
            try {
                running.wait(part);
            } catch (...) {
                if (!failure) failure = std::current_exception();
            }
        }
        if (!failure) failure = besides;
    }
    if (failure) std::rethrow_exception(failure);
}

template <class Body>
void parallelFor(std::size_t count, std::size_t parts, const Body& body) {
    parallelFor(count, parts, body, [] {});
}

}  // namespace dbclient
