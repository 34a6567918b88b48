/*
 * Shows a window of at most rowLimit_ consecutive records of a RecordSet as a flat Qt table; view
 * row r stands for record offset_ + r. The counts known_ and pending_ are what the views were last
 * told, while the record set may have read further, so syncRowCount takes in the difference, as
 * insertions where it can and as a reset elsewhere. Painting goes through data, which never waits:
 * a row not held raises rowsAwaited, and readShownRows does the waiting later. Moves and writes go
 * through afterWrite, which brings the rows and the edit mark up to date.
 */
#include "grid/record_set_model.h"

#include <QColor>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QPointer>
#include <algorithm>
#include <functional>
#include <utility>

#include "dbclient/db_database.h"
#include "dbclient/db_session.h"
#include "grid/cell_text.h"
#include "grid/record_marks.h"
#include "grid/value_edit.h"
#include "platform/contrast.h"

namespace {

Failure nothingBound() {
    return failures::component("There is no record set bound to the data control");
}

}  // namespace

RecordSetModel::RecordSetModel(QObject* parent) : QAbstractTableModel(parent) {}

// A view may still hold an index from before the window shrank or moved, so row and column are
// checked against the present sizes too.
bool RecordSetModel::isShown(const QModelIndex& index) const {
    return index.isValid() && index.model() == this && !index.parent().isValid() &&
           index.row() < rowCount() && index.column() < columnCount();
}

// Counts what the views have been told, not what the record set knows by now, so that offset_ and
// rows_ stay consistent between two syncs.
std::int64_t RecordSetModel::totalRows() const {
    return recordSet_ ? known_ + pending_ : 0;
}

bool RecordSetModel::rowCountExact() const {
    return !recordSet_ || recordSet_->rowCountExact();
}

// Keeps the window full where there are records enough: with 1000 records and a limit of 300, a
// start of 900 becomes 700. With fewer records than the limit the start is 0.
std::int64_t RecordSetModel::clampStart(std::int64_t start) const {
    return std::clamp<std::int64_t>(start, 0, std::max<std::int64_t>(0, totalRows() - rowLimit_));
}

// Must run between beginResetModel and endResetModel. The counts are set first, because
// clampStart, rows_ and currentRecord are all worked out from them.
void RecordSetModel::resetWindow(std::int64_t start) {
    known_ = recordSet_ ? recordSet_->knownRowCount() : 0;
    pending_ = recordSet_ ? recordSet_->pendingNewRows() : 0;
    offset_ = clampStart(start);
    rows_ = static_cast<int>(std::min<std::int64_t>(rowLimit_, totalRows() - offset_));
    marked_ = recordSet_ && recordSet_->currentRecordEdited() ? currentRecord() : -1;
}

// Only the header sections that lose or gain the pencil are announced. With offset_ at 3, a mark
// going from record 5 to record 8 repaints rows 2 and 5; a record outside the window needs no
// signal.
void RecordSetModel::updateEditMark() {
    const std::int64_t marked = recordSet_ && recordSet_->currentRecordEdited() ? currentRecord() : -1;
    if (marked == marked_) return;
    const std::int64_t before = std::exchange(marked_, marked);
    for (const std::int64_t record : {before, marked}) {
        const std::int64_t row = record - offset_;
        if (record >= 0 && row >= 0 && row < rows_)
            emit headerDataChanged(Qt::Vertical, static_cast<int>(row), static_cast<int>(row));
    }
}

void RecordSetModel::setRecordSet(std::shared_ptr<dbclient::RecordSet> recordSet) {
    beginResetModel();
    // The old record set may live on with another owner, so it must stop calling this model before
    // it is let go.
    if (recordSet_) recordSet_->setArrivalListener(nullptr);
    recordSet_ = std::move(recordSet);
    if (recordSet_)
        recordSet_->setArrivalListener([model = QPointer<RecordSetModel>(this)](const Failure* failure) {
            // The QPointer is null once the model is destroyed, so rows arriving after that are
            // ignored.
            if (model) model->rowsArrived(failure);
        });
    resetWindow(0);
    exhausted_ = false;
    reported_ = false;
    endResetModel();
    emit windowChanged();
}

void RecordSetModel::setRowLimit(int rows) {
    beginResetModel();
    rowLimit_ = std::max(1, rows);
    // The window keeps its start where the new limit allows; clampStart pulls it back if it would
    // now run past the end.
    resetWindow(offset_);
    endResetModel();
    emit windowChanged();
}

// Takes the counts afresh at the same place in the table. Clearing the two flags lets reading be
// tried again after a failure and lets the next failure be reported.
void RecordSetModel::reload() {
    beginResetModel();
    resetWindow(offset_);
    exhausted_ = false;
    reported_ = false;
    endResetModel();
    emit windowChanged();
}

// A null failure means that rows came. The counts are synced first so that the range announced
// covers the rows just added; it is the whole window, as the listener isn't told which rows came.
void RecordSetModel::rowsArrived(const Failure* failure) {
    if (failure) {
        report(*failure);
        return;
    }
    syncRowCount();
    if (rows_ > 0 && columnCount() > 0) emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    updateEditMark();
}

// Brings the views from known_ and pending_ to the record set's present counts. New stored rows
// are inserted without a reset where possible, so that selection and scroll position survive.
// Between each begin and end call known_ and rows_ change together, as Qt expects.
void RecordSetModel::syncRowCount() {
    if (!recordSet_) return;
    const std::int64_t known = recordSet_->knownRowCount();
    const int pending = recordSet_->pendingNewRows();
    if (known > known_ && pending == pending_) {
        const std::int64_t added = known - known_;
        const std::int64_t at = known_ - offset_;  // where the new stored rows come in the window
        const std::int64_t room = rowLimit_ - rows_;
        if (at > rows_) {
            // They come after the window: nothing shown changes.
            known_ = known;
            emit windowChanged();
            return;
        }
        if (at >= 0 && added <= room) {
            // They slide in before the pending rows.
            beginInsertRows({}, static_cast<int>(at), static_cast<int>(at + added - 1));
            known_ = known;
            rows_ += static_cast<int>(added);
            endInsertRows();
            emit windowChanged();
            return;
        }
        if (at == rows_ && pending_ == 0) {
            // The window fills up; the rest waits beyond it.
            if (room > 0) beginInsertRows({}, rows_, rowLimit_ - 1);
            known_ = known;
            if (room > 0) {
                rows_ = rowLimit_;
                endInsertRows();
            }
            emit windowChanged();
            return;
        }
    } else if (known == known_ && pending == pending_) {
        emit windowChanged();  // the count may have become exact
        return;
    }
    // Rows went, or the pending rows changed behind the model's back.
    reload();
}

// Slides the window to other records. If it keeps its row count, this is a layout change and
// persistent indexes follow their records; if the count differs, the model is reset and they are
// lost.
void RecordSetModel::moveWindow(std::int64_t start) {
    if (!recordSet_) return;
    start = clampStart(start);
    if (start == offset_) return;
    const int rows = static_cast<int>(std::min<std::int64_t>(rowLimit_, totalRows() - start));
    if (rows != rows_) {
        beginResetModel();
        offset_ = start;
        rows_ = rows;
        endResetModel();
        emit windowChanged();
        return;
    }
    emit layoutAboutToBeChanged();
    const std::int64_t shift = start - offset_;
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        // Moving from record 100 to 150 is a shift of 50: row 70 becomes row 20, and row 30 has
        // left the window, so its index becomes invalid.
        const std::int64_t row = index.row() - shift;
        to.append(row >= 0 && row < rows_ ? createIndex(static_cast<int>(row), index.column())
                                          : QModelIndex());
    }
    offset_ = start;
    changePersistentIndexList(from, to);
    emit layoutChanged();
    // Record numbers and the pencil are worked out from offset_, so each header section now shows
    // another record.
    if (rows_ > 0) emit headerDataChanged(Qt::Vertical, 0, rows_ - 1);
    emit windowChanged();
}

// Returns the window row of a record, moving the window if needed, or -1 if there is no such
// record.
int RecordSetModel::reveal(std::int64_t record) {
    if (!recordSet_ || record < 0 || record >= totalRows()) return -1;
    // The record lands mid-window: with a limit of 300, record 1000 asks for start 850 and becomes
    // row 150. Near either end clampStart shifts the window, and the record is still inside it.
    if (record < offset_ || record >= offset_ + rows_) moveWindow(record - rowLimit_ / 2);
    const std::int64_t row = record - offset_;
    return row >= 0 && row < rows_ ? static_cast<int>(row) : -1;
}

bool RecordSetModel::readMore() {
    if (!recordSet_ || exhausted_) return false;
    bool more = false;
    try {
        more = recordSet_->fetchMore();
    } catch (const Failure& failure) {
        // Keeps a failing read from being tried again at every scroll, until reload or
        // setRecordSet clears the flag.
        exhausted_ = true;
        report(failure);
    }
    // Runs after a failure too, so that the views hear of any change in the counts.
    syncRowCount();
    return more;
}

// Unlike readMore, this lets a Failure through to the caller; RecordGrid::moveCursor catches it
// and leaves the cursor where it is.
void RecordSetModel::countRows() {
    if (!recordSet_) return;
    if (!recordSet_->rowCountExact()) recordSet_->countRows();
    syncRowCount();
}

// Stored rows come before pending ones: with offset_ 200, 300 rows shown and known_ 450, the first
// 250 are stored and the last 50 pending.
int RecordSetModel::storedRowsShown() const {
    return static_cast<int>(std::clamp<std::int64_t>(known_ - offset_, 0, rows_));
}

// True only if the count is final, the window starts at the first record, the model has caught up
// with the record set and the stored rows all fit. Pending rows play no part.
bool RecordSetModel::allRowsShown() const {
    return !recordSet_ || (recordSet_->rowCountExact() && offset_ == 0 &&
                           known_ >= recordSet_->knownRowCount() && storedRowsShown() >= known_);
}

// Asks the record set itself, since pending_ can lag behind it until the next sync.
int RecordSetModel::pendingNewRows() const {
    return recordSet_ ? recordSet_->pendingNewRows() : 0;
}

void RecordSetModel::setPendingNewRows(int count) {
    if (!recordSet_) throw nothingBound();
    // The row numbers below are worked out from pending_ and rows_, so both must match the record
    // set first.
    syncRowCount();
    count = std::max(0, count);
    const int before = pending_;
    if (count == before) return;
    const bool atEnd = offset_ + rows_ == totalRows();
    // Appending in place needs a window that reaches the last record and has room left under the
    // limit.
    if (atEnd && count > before && rows_ + (count - before) <= rowLimit_) {
        beginInsertRows({}, rows_, rows_ + (count - before) - 1);
        recordSet_->setPendingNewRows(count);
        pending_ = count;
        rows_ += count - before;
        endInsertRows();
    } else if (atEnd && count < before && offset_ == 0) {
        // With offset_ at 0 and the window reaching the end, every pending row is in it. Going
        // from 3 pending to 1 with 12 rows shown removes rows 10 and 11. A window further down is
        // reset instead, so that it can slide back and stay full.
        beginRemoveRows({}, rows_ - (before - count), rows_ - 1);
        recordSet_->setPendingNewRows(count);
        pending_ = count;
        rows_ -= before - count;
        endRemoveRows();
    } else {
        // New rows are typed at the end: the window goes there.
        beginResetModel();
        recordSet_->setPendingNewRows(count);
        // The last pending row becomes the window's last row: with 1000 stored rows, 1 pending and
        // a limit of 300, the window starts at 701. When rows go, the start stays, within the
        // clamp.
        resetWindow(count > before ? known_ + count - rowLimit_ : offset_);
        endResetModel();
    }
    emit windowChanged();
}

// Turns a window row into the record set's own numbering. If the model knows 100 stored rows and
// the record set already 150, the second pending row is record 101 here and 151 there. Needs a
// record set.
std::int64_t RecordSetModel::recordRow(int row) const {
    const std::int64_t record = offset_ + row;
    if (record < known_) return record;
    // Pending rows follow every stored row the record set knows, shown or not.
    return recordSet_->knownRowCount() + (record - known_);
}

void RecordSetModel::setCurrentRow(int row) {
    if (!recordSet_) throw nothingBound();
    // Leaving a record can write its edits, so the move goes through afterWrite. A negative row
    // means no current record.
    afterWrite([&] { recordSet_->setCurrentRecord(row < 0 ? -1 : recordRow(row)); });
}

void RecordSetModel::writeCurrentEdits() {
    if (!recordSet_) return;
    afterWrite([&] { recordSet_->writeCurrentEdits(); });
}

// Runs a step that may write the current record, then updates the views. The state is noted
// beforehand, because afterwards the edited flag and the old counts are gone. A step that had no
// edits to write changes only the mark.
void RecordSetModel::afterWrite(const std::function<void()>& step) {
    const bool writes = recordSet_->currentRecordEdited();
    const std::int64_t known = recordSet_->knownRowCount();
    const int pending = recordSet_->pendingNewRows();
    try {
        step();
    } catch (const Failure&) {
        // A refused write keeps its edits, and the pencil with them.
        updateEditMark();
        throw;
    }
    updateEditMark();
    if (!writes) return;
    // A pending row that was written is read back among the stored rows, where its key puts it.
    if (recordSet_->knownRowCount() != known || recordSet_->pendingNewRows() != pending) {
        reload();
    } else if (rows_ > 0) {
        emit dataChanged(index(0, 0), index(rows_ - 1, columnCount() - 1));
    }
}

// The reverse of recordRow: the current record in the model's numbering. With 100 stored rows
// known here and 150 there, record 151 becomes 101 if two rows are pending, while record 120 gives
// -1, as the views haven't heard of it.
std::int64_t RecordSetModel::currentRecord() const {
    if (!recordSet_) return -1;
    const std::int64_t record = recordSet_->currentRecord();
    if (record < 0) return -1;
    const std::int64_t known = recordSet_->knownRowCount();
    if (record < known) return record < known_ ? record : -1;
    const std::int64_t pending = record - known;
    return pending < pending_ ? known_ + pending : -1;
}

int RecordSetModel::currentRow() const {
    const std::int64_t record = currentRecord();
    // Having no current record gives -1, which is below any offset_, so it ends here too.
    if (record < offset_ || record >= offset_ + rows_) return -1;
    return static_cast<int>(record - offset_);
}

int RecordSetModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !recordSet_) return 0;
    return rows_;
}

int RecordSetModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !recordSet_) return 0;
    return static_cast<int>(recordSet_->fields().size());
}

namespace {

// Dimmer than a value, halfway to the base, yet readable on it whatever the style's palette.
QColor nullColour() {
    // Read at each call, so a changed palette takes effect at the next paint.
    const QPalette palette = QGuiApplication::palette();
    const QColor text = palette.color(QPalette::Text);
    const QColor base = palette.color(QPalette::Base);
    const QColor halfway((text.red() + base.red()) / 2, (text.green() + base.green()) / 2,
                         (text.blue() + base.blue()) / 2);
    return platform::readableOn(halfway, base);
}

}  // namespace

QVariant RecordSetModel::data(const QModelIndex& index, int role) const {
    if (!recordSet_ || !isShown(index)) return {};
    // Roles not served here leave before the row is looked up, so that asking for one never starts
    // a wait.
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ForegroundRole:
        case Qt::FontRole:
        case Qt::TextAlignmentRole:
        case Qt::AccessibleTextRole:
        case NotReadRole:
            break;
        default:
            return {};
    }
    const dbclient::Value* cell = nullptr;
    try {
        // Painting never waits: a row on its way is drawn as not read yet until it comes.
        const std::vector<dbclient::Value>* row = recordSet_->rowIfHeld(recordRow(index.row()));
        if (!row) {
            // A screen of missing cells asks only once; readShownRows clears the flag when its
            // wait is over.
            if (!awaited_) {
                awaited_ = true;
                emit const_cast<RecordSetModel*>(this)->rowsAwaited();
            }
            if (role == NotReadRole) return true;
            if (role == Qt::AccessibleTextRole) return QStringLiteral("not read yet");
            return {};
        }
        if (role == NotReadRole || role == Qt::AccessibleTextRole) return {};
        // A row read after the table's columns changed, before the model heard of it.
        if (static_cast<std::size_t>(index.column()) >= row->size()) return {};
        // Not copied (a value may be megabytes); valid until the record set's next call.
        cell = &(*row)[static_cast<std::size_t>(index.column())];
    } catch (const Failure& failure) {
        report(failure);
        return {};
    } catch (const std::exception& error) {
        // Nothing may leave a paint; the view's owner shows it.
        report(Failure(failures::kComponent, error.what()));
        return {};
    }
    // The reference points into the record set's own storage, so nothing from here on may call the
    // record set.
    const dbclient::Value& value = *cell;
    const bool null = dbclient::isNull(value);
    switch (role) {
        case Qt::DisplayRole:
            return null ? QStringLiteral("NULL") : gridtext::shownText(value);
        case Qt::EditRole:
            // The editor starts empty on a NULL cell, so that leaving it empty keeps the NULL.
            return null ? QString() : gridtext::editText(value);
        case Qt::ForegroundRole:
            if (null) return nullColour();
            return {};
        case Qt::FontRole:
            if (null) {
                QFont font;
                font.setItalic(true);
                return font;
            }
            return {};
        case Qt::TextAlignmentRole:
            if (std::holds_alternative<std::int64_t>(value) || std::holds_alternative<double>(value))
                return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
            return {};
        default:
            return {};
    }
}

QVariant RecordSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical &&
        (role == Qt::DecorationRole || role == Qt::AccessibleDescriptionRole)) {
        if (!recordSet_ || section < 0 || section >= rowCount()) return {};
        // With no edited record marked_ is -1, which no section can match.
        const bool marked = offset_ + section == marked_;
        if (role == Qt::AccessibleDescriptionRole)
            return marked ? QStringLiteral("edited, not written yet") : QVariant();
        return marked ? pencilMark() : blankMark();
    }
    if (role != Qt::DisplayRole || !recordSet_ || section < 0) return {};
    if (orientation == Qt::Horizontal) {
        const auto& fields = recordSet_->fields();
        if (section >= static_cast<int>(fields.size())) return {};
        return QString::fromStdString(fields[static_cast<std::size_t>(section)].name);
    }
    if (section >= rowCount()) return {};
    const std::int64_t record = offset_ + section;
    // A pending row has no place among the stored ones yet, so it shows a star; stored records
    // count from 1, so record 300 shows 301.
    if (record >= known_) return QStringLiteral("*");
    return QVariant::fromValue<qlonglong>(record + 1);
}

namespace {

constexpr int kMarkSize = 16;

}  // namespace

// Made once and handed out again: each new pixmap would be one more entry in Qt's pixmap cache,
// which a header asking for every row at every paint fills up to its limit.

const QPixmap& RecordSetModel::pencilMark() const {
    const QColor colour = QGuiApplication::palette().color(QPalette::ButtonText);
    // Redrawn only when the palette's colour has changed since the last pencil was made.
    if (pencilMark_.isNull() || pencilColour_ != colour) {
        pencilMark_ = gridmarks::pencil(kMarkSize, colour);
        pencilColour_ = colour;
    }
    return pencilMark_;
}

const QPixmap& RecordSetModel::blankMark() const {
    if (blankMark_.isNull()) blankMark_ = gridmarks::blank(kMarkSize);
    return blankMark_;
}

Qt::ItemFlags RecordSetModel::flags(const QModelIndex& index) const {
    if (!isShown(index)) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (recordSet_ && !recordSet_->isReadOnly()) flags |= Qt::ItemIsEditable;
    return flags;
}

// Stores an edited cell in the record set, making its record current first. Failures are reported
// and give false, since a delegate calling this could not handle an exception.
bool RecordSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !recordSet_ || recordSet_->isReadOnly() || !isShown(index)) return false;
    try {
        // Editing another row than the current one leaves the current one first, as a move does.
        if (recordSet_->currentRecord() != recordRow(index.row())) setCurrentRow(index.row());
        // Asked again after the move, because writing the record just left can change the
        // numbering that the index's row went by.
        const std::int64_t row = recordSet_->currentRecord();
        const auto column = static_cast<std::size_t>(index.column());
        const std::string typeName = recordSet_->fields().at(column).typeName;
        // Not copied, nor the edit after it: a value may be a hundred megabytes.
        const dbclient::Value& current = recordSet_->row(row).at(column);
        // An invalid QVariant is how a caller asks for NULL outright.
        dbclient::Value edited =
            value.isValid()
                ? dbclient::qt::valueFromEdit(gridtext::utf8Text(value.toString()), current, typeName)
                : dbclient::Value{dbclient::Null{}};
        // An edit that changes nothing counts as done, without marking the record as edited. The
        // comparison comes before takeField, which could end the life of the value referred to.
        if (edited == current) return true;
        recordSet_->takeField(index.column(), std::move(edited));
    } catch (const Failure& failure) {
        report(failure);
        return false;
    } catch (const std::exception& error) {
        report(Failure(failures::kComponent, error.what()));
        return false;
    }
    emit dataChanged(index, index);
    updateEditMark();
    return true;
}

// Lets the caller change the record set directly, with the cell's record current. Unlike setData
// it throws its failures instead of reporting them.
void RecordSetModel::editCell(const QModelIndex& index,
                              const std::function<void(dbclient::RecordSet&)>& edit) {
    if (!recordSet_) throw nothingBound();
    if (!isShown(index)) throw failures::component("there is no such cell in the grid");
    // Outside the try block, as afterWrite already refreshes the mark when the move fails.
    if (recordSet_->currentRecord() != recordRow(index.row())) setCurrentRow(index.row());
    try {
        edit(*recordSet_);
    } catch (const Failure&) {
        updateEditMark();
        throw;
    }
    emit dataChanged(index, index);
    updateEditMark();
}

// Waits for the stored rows among those given, and returns false if the user cancelled or a read
// failed. A count of 0 reads nothing and only lets painting ask again, which the grid uses after a
// Cancel.
bool RecordSetModel::readShownRows(int first, int count) {
    // Cells painted during the wait need not ask again; those painted after it may.
    const struct Rearm {
        bool& awaited;
        ~Rearm() { awaited = false; }
    } rearm{awaited_};
    if (!recordSet_) return true;
    // The grid may ask past the window: first 290 and count 31 with 300 rows stop at row 300.
    const int end = std::min(rows_, first + count);
    try {
        for (int row = std::max(0, first); row < end; ++row) {
            const std::int64_t record = recordRow(row);
            // Pending rows have nothing stored to wait for, and rows already held need no read.
            if (record >= known_ || recordSet_->rowIfHeld(record)) continue;
            // Waiting for one brings the rows around it along.
            (void)recordSet_->row(record);
        }
    } catch (const Failure& failure) {
        // The user's own Cancel is no failure to tell of.
        const auto database = recordSet_->database();
        if (database && database->ServerErrorCode() == dbclient::kCancelledByUser) return false;
        report(failure);
        return false;
    }
    return true;
}

bool RecordSetModel::canFetchMore(const QModelIndex& parent) const {
    if (parent.isValid() || !recordSet_ || exhausted_) return false;
    // Beyond a full window the grid moves the window instead.
    if (rows_ >= rowLimit_) return false;
    // Stored rows arriving now would push the pending rows down while the user types in them.
    if (keepPending_ && recordSet_->pendingNewRows() > 0) return false;
    // There is more if the record set knows rows the views haven't heard of, or if its count isn't
    // final.
    return known_ < recordSet_->knownRowCount() || !recordSet_->rowCountExact();
}

void RecordSetModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    // Rows the record set already knows are taken in by the sync alone; it is asked to read only
    // when the model has caught up.
    if (known_ >= recordSet_->knownRowCount()) {
        try {
            if (!recordSet_->fetchMore()) exhausted_ = true;
        } catch (const Failure& failure) {
            exhausted_ = true;
            report(failure);
        }
    }
    syncRowCount();
}

void RecordSetModel::report(const Failure& failure) const {
    // Each cell painted can meet the same failure, so only the first is told until reload or
    // setRecordSet clears the flag. It is set before the signal, so that a repaint caused by the
    // receiver doesn't report again.
    if (reported_) return;
    reported_ = true;
    emit const_cast<RecordSetModel*>(this)->failed(failure.number, QString::fromStdString(failure.message));
}
