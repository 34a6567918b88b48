// Copy and paste on the grid: the selected cells go to the clipboard as text and as an HTML table;
// a block of text comes back as edits from the current cell on, by the rules of typing.
#pragma once

class QTableView;
class RecordSetModel;

namespace grid {

// Copies the rectangle around the selected cells (cells in it but not selected are empty). Throws Failure.
void copySelection(QTableView& view, RecordSetModel& model);
// Refuses the whole block, writing nothing, when it runs past the last column or row or the rows
// are read-only. Each row is edited in turn, so leaving it writes it, as typing would. Throws Failure.
void pasteBlock(QTableView& view, RecordSetModel& model);

}  // namespace grid
