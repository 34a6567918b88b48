/*
 * Turns a view's selection into record ranges for each column and answers, record by record, which
 * columns are selected. The static function of collects the ranges from the selection model, the
 * constructor sorts and joins them, and Walk then steps through them once, in step with the
 * records. Columns and their range lists share one index, which is also the one Walk::selected
 * takes.
 */
#include "grid/export_selection.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>
#include <limits>
#include <map>

#include "grid/record_set_model.h"

namespace grid {

// Joins ranges that overlap or touch, which lets Walk move forward only. 5-9, 0-3 and 4-4 are
// sorted to 0-3, 4-4, 5-9 and become 0-9, as each starts no later than one past the end before it.
ExportSelection::ExportSelection(std::vector<int> columns, std::vector<std::vector<RecordRange>> ranges)
    : columns_(std::move(columns)), ranges_(std::move(ranges)) {
    for (std::vector<RecordRange>& list : ranges_) {
        std::sort(list.begin(), list.end(),
                  [](const RecordRange& a, const RecordRange& b) { return a.first < b.first; });
        std::vector<RecordRange> joined;
        for (const RecordRange& range : list) {
            if (!joined.empty() && range.first <= joined.back().last + 1)
                joined.back().last = std::max(joined.back().last, range.last);
            else
                joined.push_back(range);
        }
        list = std::move(joined);
        if (!list.empty()) last_ = std::max(last_, list.back().last);
    }
}

ExportSelection ExportSelection::of(const QTableView& view, const RecordSetModel& model) {
    const QItemSelectionModel* selection = view.selectionModel();
    std::map<int, std::vector<RecordRange>> byColumn;
    // A selection over another model has rows of a different meaning, so it gives no columns at
    // all.
    if (selection && selection->model() == &model) {
        // Window rows become record numbers: row 3 of a window that starts at record 1000 is
        // record 1003.
        const std::int64_t start = model.windowStart();
        for (const QItemSelectionRange& range : selection->selection())
            for (int column = range.left(); column <= range.right(); ++column)
                byColumn[column].push_back({start + range.top(), start + range.bottom()});
        for (auto& [column, ranges] : byColumn)
            if (model.rowCount() > 0 && selection->isColumnSelected(column, {}))
                ranges = {{0, std::numeric_limits<std::int64_t>::max()}};
    }
    std::vector<int> columns;
    for (const auto& entry : byColumn) columns.push_back(entry.first);
    // The order the user sees, should the columns have been moved.
    const QHeaderView* header = view.horizontalHeader();
    std::stable_sort(columns.begin(), columns.end(),
                     [header](int a, int b) { return header->visualIndex(a) < header->visualIndex(b); });
    std::vector<std::vector<RecordRange>> ranges;
    // Follows the sorted columns, not the map's order, so that both lists keep the same index.
    for (const int column : columns) ranges.push_back(std::move(byColumn[column]));
    return ExportSelection(std::move(columns), std::move(ranges));
}

// Holds the selection by reference, so the selection must outlive the walk.
ExportSelection::Walk::Walk(const ExportSelection& selection)
    : selection_(selection), at_(selection.columns_.size(), 0), selected_(selection.columns_.size(), 0) {}

// Ranges that ended before the record are passed for good, hence the rising order of calls. With
// 0-2 and 5-6, record 3 moves on to 5-6 and is not selected; record 5 then is. The loop does not
// stop at the first hit, because selected_ must be right for every column.
bool ExportSelection::Walk::take(std::int64_t record) {
    bool any = false;
    for (std::size_t c = 0; c < at_.size(); ++c) {
        const std::vector<RecordRange>& ranges = selection_.ranges_[c];
        std::size_t& at = at_[c];
        while (at < ranges.size() && ranges[at].last < record) ++at;
        selected_[c] = at < ranges.size() && ranges[at].first <= record;
        any = any || selected_[c];
    }
    return any;
}

bool selectsMoreThanOneCell(const QItemSelectionModel& selection) {
    qint64 cells = 0;
    for (const QItemSelectionRange& range : selection.selection()) {
        // Widened before multiplying: 100,000 rows by 30,000 columns would not fit in an int.
        cells += static_cast<qint64>(range.width()) * range.height();
        if (cells > 1) return true;
    }
    return false;
}

}  // namespace grid
