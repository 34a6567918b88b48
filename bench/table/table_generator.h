// Makes (once) the benchmark's large SQLite table and gives the path of the cached file.
#pragma once

#include <cstdint>
#include <string>

namespace tablebench {

// The cached file for `rows` rows of table "big" (8 columns of mixed types), made when missing.
// It lives outside the source tree: $KV_BENCH_CACHE, else ~/.cache/kestrivane-bench.
std::string cachedTable(std::int64_t rows);

}  // namespace tablebench
