// Finding a text in the rows of a record set, in the order the record set shows them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dbclient {

class RecordSet;

struct RowSearch {
    std::string text;           // found where a value contains it, as the filter's "contains" finds
    std::optional<int> column;  // the one column to look in; any column when empty
    bool backward = false;      // the previous match rather than the next
};

struct FoundRow {
    std::int64_t position = 0;  // among the record set's rows, reachable by row() at once
    bool wrapped = false;       // found only after going round past the last (first) row
};

// The row after `from` (before it, when backward) that matches, going round once past the end;
// the current row itself comes last. From the first (last) row when `from` is no stored row.
// Nothing when no row matches. The database does the finding and the counting. Throws Failure.
std::optional<FoundRow> findRow(RecordSet& rows, const RowSearch& search, std::int64_t from);

}  // namespace dbclient
