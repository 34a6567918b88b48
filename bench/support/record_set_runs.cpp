/*
 * Times three ways of reading a record set, which the caller supplies as a function that opens it.
 * The first screen counts the open in its time; the other two open first and start the clock
 * afterwards. Rows are read for their cost alone and their values are dropped.
 */
#include "bench/support/record_set_runs.h"

#include <algorithm>

#include "dbclient/paged_record_set.h"

namespace bench {

namespace {

std::size_t touch(const std::vector<dbclient::Value>& row) {
    return row.size();
}

}  // namespace

void recordSetFirstScreen(const Reporter& report, const OpenRecordSet& open) {
    const auto start = Clock::now();
    const auto set = open();
    for (int row = 0; row < kScreenRows; ++row) touch(set->row(row));
    report("first_screen_ms", msSince(start), "ms");
}

void recordSetLastRow(const Reporter& report, const OpenRecordSet& open) {
    const auto set = open();
    const auto start = Clock::now();
    const std::int64_t count = set->countRows();
    report("count_ms", msSince(start), "ms");
    for (std::int64_t row = count - 1; row >= count - kScreenRows; --row) touch(set->row(row));
    // Still measured from the start, so the count's time is included.
    report("last_row_ms", msSince(start), "ms");
}

void recordSetScrollAll(const Reporter& report, const OpenRecordSet& open) {
    const auto set = open();
    const auto start = Clock::now();
    std::int64_t rows = 0;
    // fetchMore is asked only once top has reached the known count, and its false ends the loop.
    for (std::int64_t top = 0; top < set->knownRowCount() || set->fetchMore(); top += kScreenRows) {
        const std::int64_t end = std::min(top + kScreenRows, set->knownRowCount());
        for (std::int64_t row = top; row < end; ++row, ++rows) touch(set->row(row));
    }
    report("scroll_all_s", msSince(start) / 1000.0, "s");
    report("scroll_rows", static_cast<double>(rows), "rows");
    report("peak_rss_mb", peakRssMb(), "MB");
    // Only a paged set can tell how many rows it holds.
    if (const auto* paged = dynamic_cast<const dbclient::PagedRecordSet*>(set.get()))
        report("cached_rows_at_end", static_cast<double>(paged->cachedRows()), "rows");
}

}  // namespace bench
