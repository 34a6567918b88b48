// The grid's selection as an export takes it: the columns that hold a selected cell, in the
// grid's order, and the records selected in each, as ranges. The selection model holds the rows
// of the grid's window only, so a column selected in every row of the window stands for the whole
// column, every row of the view, however long the table is.
#pragma once

#include <cstdint>
#include <vector>

class QItemSelectionModel;
class QTableView;
class RecordSetModel;

namespace grid {

struct RecordRange {
    std::int64_t first;
    std::int64_t last;  // inclusive
};

class ExportSelection {
  public:
    // `ranges` holds one list a column, in any order; they are sorted and joined here.
    ExportSelection(std::vector<int> columns, std::vector<std::vector<RecordRange>> ranges);

    // The selection of `view` over `model`'s window, in records of the model's record set.
    static ExportSelection of(const QTableView& view, const RecordSetModel& model);

    // The record set's columns, in the grid's order.
    const std::vector<int>& columns() const { return columns_; }
    // The last record that holds a selected cell; -1 when none does.
    std::int64_t lastRecord() const { return last_; }

    // Goes through the records in order: each call names a record after the one before.
    class Walk {
      public:
        explicit Walk(const ExportSelection& selection);
        // Whether any column is selected in `record`; then selected(i) tells for the i-th column.
        bool take(std::int64_t record);
        bool selected(std::size_t column) const { return selected_[column] != 0; }

      private:
        const ExportSelection& selection_;
        std::vector<std::size_t> at_;  // each column's first range not ended before the record
        std::vector<char> selected_;
    };

  private:
    std::vector<int> columns_;
    std::vector<std::vector<RecordRange>> ranges_;  // sorted, joined, one list a column
    std::int64_t last_ = -1;
};

// Whether more than one cell is selected, without listing them.
bool selectsMoreThanOneCell(const QItemSelectionModel& selection);

}  // namespace grid
