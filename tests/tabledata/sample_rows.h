// The rows the sort, filter and find tests read through the window: g repeats (ties for the key
// to break) and is NULL now and then; s holds the characters a LIKE pattern or an SQL text would
// take for its own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/tabledata/edit_backends.h"

namespace edittest {

struct SampleRow {
    int id;
    std::optional<int> g;
    std::optional<std::string> s;
};

// Ids 1 to `count`.
std::vector<SampleRow> sampleRows(int count);

// The table w (id, g, s) holding `rows`, which the program's user may change too.
void createSampleTable(const EditBackend& backend, Kind kind, const std::vector<SampleRow>& rows);

// The ids of the rows `keep` takes (all without it) in the order of g, NULLs where `kind` puts
// them, ties broken by id.
std::vector<int> idsByG(const std::vector<SampleRow>& rows, Kind kind, bool descending,
                        const std::function<bool(const SampleRow&)>& keep = {});

bool containsIgnoringAsciiCase(const std::optional<std::string>& value, std::string needle);

}  // namespace edittest
