// The wide SQLite schema of the metadata and tree benchmarks, also used by the tree's tests: tables
// of ten columns each (keys, defaults, collations, a unique constraint, a foreign key, some indexes)
// and views over them.
#pragma once

#include <string>

namespace bench {

// Makes `path` anew with `tables` tables and `views` views; false, with a note on stderr, when
// SQLite refuses.
bool makeWideSqlite(const std::string& path, int tables = 10'000, int views = 500);

}  // namespace bench
