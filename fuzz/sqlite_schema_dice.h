// Random CREATE TABLE and CREATE INDEX texts of the many forms SQLite accepts, and the check of the
// catalog's CREATE-text reader, and of the catalog it builds, against SQLite's own pragmas.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kvfuzz {

// A number below `bound` (at least 1); the seeded check draws from a generator, the fuzzer from its input.
using Pick = std::function<std::uint32_t(std::uint32_t bound)>;

// A few tables and indexes as statements, one per element; SQLite refuses some of them.
std::vector<std::string> randomSchema(const Pick& pick);

// Makes a database at `path` of the statements SQLite accepts and compares, for every table, what
// the reader and the catalog make of it with what SQLite reports; each difference as a line.
std::vector<std::string> differencesFromSqlite(const std::vector<std::string>& statements,
                                               const std::string& path);

}  // namespace kvfuzz
