// Schemas drawn from the fuzzer's input: the catalog's CREATE-text reader must agree with SQLite's
// pragmas on every one SQLite accepts.
#include <unistd.h>

#include <cstdio>
#include <string>

#include "fuzz/sqlite_schema_dice.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kvfuzz::Input input(data, size);
    const auto statements = kvfuzz::randomSchema([&](std::uint32_t bound) { return input.byte() % bound; });
    const std::string path = "/tmp/kv_fuzz_schema_" + std::to_string(::getpid()) + ".db";
    std::remove(path.c_str());
    const auto differences = kvfuzz::differencesFromSqlite(statements, path);
    std::remove(path.c_str());
    for (const std::string& line : differences) std::fprintf(stderr, "%s\n", line.c_str());
    kvfuzz::require(differences.empty());
    return 0;
}
