// The one pool of threads that the catalog reads and the walk run their parts on, made the first
// time it is asked for and kept for the life of the program.
#pragma once

#include <cstddef>
#include <functional>

namespace dbclient {

// The most threads the pool keeps: more parts than this fault more pages than they save.
inline constexpr std::size_t kPoolThreadsMost = 12;

// How many threads the pool has.
std::size_t poolThreads();

// Runs `task` on one of the pool's threads, soon; `task` must not throw. On a thread of the pool
// itself it runs at once, here, so that a task waiting for another never holds up the pool.
void runInPool(std::function<void()> task);

}  // namespace dbclient
