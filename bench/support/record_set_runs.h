// The first screen, the jump to the last row and a scroll through every row of a server's large
// table through the record set, each timed in the process that calls it.
#pragma once

#include <functional>
#include <memory>

#include "bench/support/bench_support.h"
#include "dbclient/record_set.h"

namespace bench {

using OpenRecordSet = std::function<std::shared_ptr<dbclient::RecordSet>()>;

// Rows a screen of the grid shows.
inline constexpr int kScreenRows = 50;

// first_screen_ms, the open included.
void recordSetFirstScreen(const Reporter& report, const OpenRecordSet& open);
// count_ms and last_row_ms: the count, then the last screen read backwards.
void recordSetLastRow(const Reporter& report, const OpenRecordSet& open);
// scroll_all_s, scroll_rows, peak_rss_mb and, for a paged set, cached_rows_at_end.
void recordSetScrollAll(const Reporter& report, const OpenRecordSet& open);

}  // namespace bench
