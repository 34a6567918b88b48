// Makes the wide SQLite schema of the metadata benchmark.
//
//   kv_bench_make_wide_sqlite FILE [TABLES] [VIEWS]
#include <cstdio>
#include <cstdlib>

#include "bench/metadata/wide_sqlite.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [TABLES] [VIEWS]\n", argv[0]);
        return 2;
    }
    const int tables = argc > 2 ? std::atoi(argv[2]) : 10'000;
    const int views = argc > 3 ? std::atoi(argv[3]) : 500;
    return bench::makeWideSqlite(argv[1], tables, views) ? 0 : 1;
}
