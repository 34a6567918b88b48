// Runs a loop over [0, count) in up to `parts` contiguous ranges at once, each on a thread of its
// own. Returns when all are done; the first failure, in range order, passes to the caller.
#pragma once

#include <cstddef>
#include <exception>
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

template <class Body>
void parallelFor(std::size_t count, std::size_t parts, const Body& body) {
    parallelFor(count, parts, body, [] {});
}

}  // namespace dbclient
