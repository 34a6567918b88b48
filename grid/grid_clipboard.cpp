/*
 * Moves blocks of cells between the grid and the system clipboard. Copying puts the rectangle
 * around the selection there in two forms. Pasting checks the whole block against the grid first,
 * then walks it cell by cell through the view's current cell and the model's setData, so a refusal
 * on the way ends it.
 */
#include "grid/grid_clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QItemSelectionModel>
#include <QMimeData>
#include <QTableView>
#include <algorithm>
#include <climits>

#include "failure/failure.h"
#include "grid/cell_text.h"
#include "grid/clipboard_text.h"
#include "grid/record_set_model.h"

namespace grid {

void copySelection(QTableView& view, RecordSetModel& model) {
    const QModelIndexList selected = view.selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return;
    // The start values give way to the first index. Cells (2,1) and (4,3) give rows 2 to 4 and
    // columns 1 to 3, a block of nine.
    int top = INT_MAX, left = INT_MAX, bottom = -1, right = -1;
    for (const QModelIndex& index : selected) {
        top = std::min(top, index.row());
        bottom = std::max(bottom, index.row());
        left = std::min(left, index.column());
        right = std::max(right, index.column());
    }
    const auto& records = model.recordSet();
    if (!records) return;
    CellBlock cells;
    for (int row = top; row <= bottom; ++row) {
        // A row of the view is not a record number: recordRow turns one into the other before the
        // record is read.
        const std::vector<dbclient::Value>& values = records->row(model.recordRow(row));
        std::vector<std::optional<QString>> line;
        for (int column = left; column <= right; ++column) {
            const dbclient::Value& value = values.at(static_cast<std::size_t>(column));
            // An unselected cell and a null both become an empty entry, which keeps the later
            // columns in their places.
            if (!view.selectionModel()->isSelected(model.index(row, column)) || dbclient::isNull(value))
                line.emplace_back(std::nullopt);
            else
                line.emplace_back(gridtext::editText(value));
        }
        cells.push_back(std::move(line));
    }
    auto* mime = new QMimeData;  // the clipboard owns it
    mime->setText(toTabSeparated(cells));
    mime->setHtml(toHtmlTable(cells));
    QGuiApplication::clipboard()->setMimeData(mime);
}

void pasteBlock(QTableView& view, RecordSetModel& model) {
    const std::vector<std::vector<QString>> block = fromTabSeparated(QGuiApplication::clipboard()->text());
    if (block.empty()) return;
    const auto& records = model.recordSet();
    if (!records) throw failures::component("Nothing was pasted: no table is open");
    if (records->isReadOnly()) throw failures::component("Nothing was pasted: these rows are read-only");
    const QModelIndex start = view.currentIndex();
    if (!start.isValid())
        throw failures::component("Nothing was pasted: choose the cell to paste into first");
    // Lines may differ in length, so the widest decides: from column 3, a width of 2 needs five
    // columns.
    std::size_t width = 0;
    for (const auto& row : block) width = std::max(width, row.size());
    if (start.column() + static_cast<int>(width) > model.columnCount())
        throw failures::component("Nothing was pasted: the block runs past the last column");
    // The row check counts records, not the view's rows, and does so in 64 bits.
    const std::int64_t first = model.recordRow(start.row());
    if (first + static_cast<std::int64_t>(block.size()) > model.totalRows())
        throw failures::component("Nothing was pasted: the block runs past the last row");
    for (std::size_t i = 0; i < block.size(); ++i) {
        // The view's row is asked for again for each record, as reveal decides where it stands.
        const int row = model.reveal(first + static_cast<std::int64_t>(i));
        for (std::size_t j = 0; j < block[i].size(); ++j) {
            const QModelIndex cell = model.index(row, start.column() + static_cast<int>(j));
            view.setCurrentIndex(cell);
            // A refused write (of the row left) keeps the user on it with the edits.
            if (model.currentRow() != row) return;
            // A refused value stops the paste here; what was set before it is not taken back.
            if (!model.setData(cell, block[i][j], Qt::EditRole)) return;
        }
    }
}

}  // namespace grid
