#include "grid/record_grid.h"

#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <algorithm>
#include <limits>

#include "failure/failure.h"
#include "grid/cell_editor.h"
#include "grid/record_set_model.h"

namespace {

// Scroll bars count in int, so larger record numbers stop at its maximum. Negative values become
// 0: 5 records on a screen of 20 give -15, and so an empty range.
int toBarValue(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, 0, std::numeric_limits<int>::max()));
}

}  // namespace

RecordGrid::RecordGrid(QWidget* parent)
    : QTableView(parent), bar_(new QScrollBar(Qt::Vertical, this)), editors_(new CellEditorDelegate(this)) {
    setItemDelegate(editors_);
    // Tab and Shift+Tab go to the next and previous control; the cell pointer never wraps.
    setTabKeyNavigation(false);
    bar_->setObjectName(QStringLiteral("recordScrollBar"));
    setVerticalScrollMode(ScrollPerItem);
    // Columns scroll by the pixel: a column wider than the grid can be seen to its right edge.
    setHorizontalScrollMode(ScrollPerPixel);
    // The view's own bar keeps scrolling inside the window, out of sight; ours stands in its place.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    addScrollBarWidget(bar_, Qt::AlignTop);
    verticalScrollBar()->hide();
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &RecordGrid::followView);
    connect(bar_, &QScrollBar::valueChanged, this, &RecordGrid::followBar);
    viewport()->installEventFilter(this);
    verticalHeader()->viewport()->installEventFilter(this);
}

bool RecordGrid::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) pressed_ = true;
    // A press that opens the cell's menu has its release go to the menu.
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::ContextMenu) pressed_ = false;
    return QTableView::eventFilter(watched, event);
}

void RecordGrid::setModel(QAbstractItemModel* model) {
    if (QTableView::model()) disconnect(QTableView::model(), nullptr, this, nullptr);
    QTableView::setModel(model);
    records_ = qobject_cast<RecordSetModel*>(model);
    if (records_) {
        records_->setKeepPendingRowsInPlace(true);
        connect(records_, &RecordSetModel::windowChanged, this, &RecordGrid::syncBar);
        connect(records_, &QAbstractItemModel::modelReset, this, &RecordGrid::syncBar);
        // Queued: the model meets missing rows while the grid paints, where no wait may start.
        connect(records_, &RecordSetModel::rowsAwaited, this, &RecordGrid::awaitShownRows,
                Qt::QueuedConnection);
    }
    syncBar();
}

// Counts with the default row height: a viewport of 205 pixels with rows of 24 holds 8 whole rows.
// The inner maximum prevents a division by zero.
int RecordGrid::visibleRows() const {
    return std::max(1, viewport()->height() / std::max(1, verticalHeader()->defaultSectionSize()));
}

int RecordGrid::firstReadRows() const {
    return isVisible() ? visibleRows() + 1 : 0;
}

void RecordGrid::commitOpenEditor() {
    QWidget* editor = editors_->openEditor();
    if (!editor || state() != EditingState) return;
    commitData(editor);
    // The editor may have gone while the edit was handed over (the window closed meanwhile).
    if (editors_->openEditor() == editor) closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void RecordGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // A click with Ctrl or Shift moves the current cell first and then adds to the selection, which
    // selecting the current cell alone here would have cleared.
    if (pressed_) return;
    if (current.isValid() && selectionModel() && !selectionModel()->isSelected(current))
        selectionModel()->select(current, QItemSelectionModel::ClearAndSelect);
}

void RecordGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    const bool next = hint == QAbstractItemDelegate::EditNextItem;
    const bool previous = hint == QAbstractItemDelegate::EditPreviousItem;
    // With its own hint the base class would open an editor in the neighbouring cell, so it is
    // told just to close this one.
    QTableView::closeEditor(editor, next || previous ? QAbstractItemDelegate::NoHint : hint);
    if (next || previous) {
        // From the grid, not from the editor that is going away.
        setFocus();
        focusNextPrevChild(next);
    }
}

std::int64_t RecordGrid::topRecord() const {
    // In a window that starts at record 300, a bar value of 12 means record 312.
    const int top = verticalScrollBar()->value();
    return records_ ? records_->windowStart() + top : top;
}

void RecordGrid::followView(int value) {
    if (syncing_) return;
    if (records_) {
        // With 20 rows visible and a window of 200 rows from record 1000, a value of 165 is too
        // near the end, as 165 + 40 exceeds 200. Record 1165 stays on top while the window moves
        // around it.
        const std::int64_t start = records_->windowStart();
        const int rows = records_->rowCount();
        const int visible = visibleRows();
        // Near an edge of the window with more records beyond it: centre the window again.
        if ((value < visible && start > 0) ||
            (value + 2 * visible > rows && start + rows < records_->totalRows()))
            scrollToRecord(start + value);
        readMoreNearEnd();
    }
    syncBar();
}

void RecordGrid::followBar(int value) {
    if (syncing_) return;
    if (records_) {
        scrollToRecord(value);
        readMoreNearEnd();
    } else {
        // Both bars have the same range here, so the value carries over as it is.
        verticalScrollBar()->setValue(value);
    }
    syncBar();
}

void RecordGrid::scrollToRecord(std::int64_t top) {
    if (!records_) return;
    const int visible = visibleRows();
    // The last screen stays full: with 1000 records and 20 visible, the top record is at most 980.
    top = std::clamp<std::int64_t>(top, 0, std::max<std::int64_t>(0, records_->totalRows() - visible));
    const std::int64_t start = records_->windowStart();
    const std::int64_t end = start + records_->rowCount();
    const bool inside = top >= start && top + visible <= end;
    const bool nearEdge =
        (top - start < visible && start > 0) || (top + 2 * visible > end && end < records_->totalRows());
    // Until the window and the hidden bar agree again, topRecord would give a wrong record, so
    // followView and syncBar stand still. Callers sync the bar afterwards.
    syncing_ = true;
    // Splits the spare rows evenly: with a limit of 200 and 20 visible, 90 rows go before the top
    // record.
    if (!inside || nearEdge) records_->moveWindow(top - (records_->rowLimit() - visible) / 2);
    // Reads the window's start again, since the move has changed it.
    const int value = static_cast<int>(top - records_->windowStart());
    // Rows that came in since the last layout are not in the view's range until it runs again.
    if (verticalScrollBar()->maximum() < value) updateGeometries();
    verticalScrollBar()->setValue(value);
    syncing_ = false;
}

void RecordGrid::awaitShownRows() {
    if (!records_ || awaiting_) return;
    const int top = verticalScrollBar()->value();
    const std::int64_t record = topRecord();
    if (record == cancelledAt_) {
        records_->readShownRows(top, 0);
        return;
    }
    awaiting_ = true;
    const bool read = records_->readShownRows(top, visibleRows() + 1);
    awaiting_ = false;
    cancelledAt_ = read ? -1 : record;
    viewport()->update();
}

void RecordGrid::readMoreNearEnd() {
    // Pending new rows stay where the user is typing them, at the end of the rows read so far.
    if (!records_ || records_->rowCountExact() || records_->pendingNewRows() > 0) return;
    // Reads on two screens ahead: with 20 rows visible and 500 records known, from top record 460
    // on.
    if (topRecord() + 2 * visibleRows() >= records_->totalRows()) records_->readMore();
}

void RecordGrid::syncBar() {
    if (syncing_) return;
    // Setting the range or value would call followBar, and a new policy lays the view out again,
    // which can lead back here through updateGeometries.
    syncing_ = true;
    const int visible = visibleRows();
    if (records_) {
        const std::int64_t total = records_->totalRows();
        // The highest value is the record on top of the last full screen.
        bar_->setRange(0, toBarValue(total - visible));
        bar_->setPageStep(visible);
        bar_->setSingleStep(1);
        bar_->setValue(toBarValue(topRecord()));
        const Qt::ScrollBarPolicy policy = total > visible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        // Set only on a change, to spare a new layout at each scroll step.
        if (verticalScrollBarPolicy() != policy) setVerticalScrollBarPolicy(policy);
    } else {
        const QScrollBar* own = verticalScrollBar();
        bar_->setRange(own->minimum(), own->maximum());
        bar_->setPageStep(own->pageStep());
        bar_->setValue(own->value());
        const Qt::ScrollBarPolicy policy =
            own->maximum() > own->minimum() ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
        if (verticalScrollBarPolicy() != policy) setVerticalScrollBarPolicy(policy);
    }
    syncing_ = false;
}

void RecordGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // A cursor move that carried the window to other records may have changed its row count since
    // the last layout: a range still of the old count would stop the scroll short of the row.
    if (index.isValid() && verticalScrollBar()->maximum() < index.row() - visibleRows() + 1)
        updateGeometries();
    QTableView::scrollTo(index, hint);
}

void RecordGrid::updateGeometries() {
    QTableView::updateGeometries();
    // Comes after the base class, which has just set the hidden bar's range. A resize also changes
    // how many rows are visible.
    syncBar();
}

// Works in record numbers, so the target may lie outside the window; reveal then turns it into a
// row.
QModelIndex RecordGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if (!records_ || !records_->recordSet()) return QTableView::moveCursor(action, modifiers);
    const QModelIndex current = currentIndex();
    const std::int64_t record =
        current.isValid() ? records_->windowStart() + current.row() : records_->currentRecord();
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    const int visible = visibleRows();
    int column = current.isValid() ? current.column() : 0;
    std::int64_t target = 0;
    switch (action) {
        case MoveUp:
            target = record - 1;
            break;
        case MoveDown:
            target = record + 1;
            break;
        case MovePageUp:
            target = record - visible;
            break;
        case MovePageDown:
            target = record + visible;
            break;
        case MoveHome:
            // Without Ctrl, Home and End stay within the row, which needs no record number.
            if (!control) return QTableView::moveCursor(action, modifiers);
            target = 0;
            column = 0;
            break;
        case MoveEnd:
            if (!control) return QTableView::moveCursor(action, modifiers);
            try {
                // The last record is only known once all are counted.
                records_->countRows();
            } catch (const Failure& failure) {
                // Shown by whoever shows the model's failures; the cursor stays.
                emit records_->failed(failure.number, QString::fromStdString(failure.message));
                return current;
            }
            target = records_->totalRows() - 1;
            column = records_->columnCount() - 1;
            break;
        default:
            return QTableView::moveCursor(action, modifiers);
    }
    // With no current record a movement goes to the first one; Page Down from -1 would otherwise
    // land on 19. Ctrl+End does not start from the current record.
    if (record < 0 && action != MoveEnd) target = 0;
    // Down on record 499 of 500 known ones asks for 500, so more are read first. If none come, the
    // clamp below keeps it at 499.
    if (target >= records_->totalRows() && !records_->rowCountExact()) records_->readMore();
    const std::int64_t total = records_->totalRows();
    // Leaves before the clamp, whose upper bound would be -1 with no records.
    if (total == 0 || records_->columnCount() == 0) return {};
    const int row = records_->reveal(std::clamp<std::int64_t>(target, 0, total - 1));
    return row < 0 ? QModelIndex() : records_->index(row, std::max(0, column));
}
