/*
 * Shows a record set as a Qt table whose rows form two runs: the stored rows shown so far, then
 * the pending new ones. recordRow and currentRow translate between view rows and record numbers,
 * which differ once some known rows are not shown. Stored rows appear in steps: the view asks
 * canFetchMore, fetchMore reads on if needed, and syncRowCount announces the change. storedShown_
 * is the count the view has been told, so it changes only between Qt's begin and end calls.
 */
#include "dbclient/qt/record_set_model.h"

#include <QColor>
#include <QFont>
#include <algorithm>
#include <utility>

#include "dbclient/qt/value_edit.h"

namespace {

Failure nothingBound() {
    return failures::component("There is no record set bound to the data control");
}

}  // namespace

RecordSetModel::RecordSetModel(QObject* parent) : QAbstractTableModel(parent) {}

// An index kept from before a reset can lie beyond the present rows or columns, so its range is
// checked as well.
bool RecordSetModel::isShown(const QModelIndex& index) const {
    return index.isValid() && index.model() == this && !index.parent().isValid() &&
           index.row() < rowCount() && index.column() < columnCount();
}

void RecordSetModel::setRecordSet(std::shared_ptr<dbclient::RecordSet> recordSet) {
    beginResetModel();
    recordSet_ = std::move(recordSet);
    // Must follow the assignment above, as shownLimit reads the new record set.
    storedShown_ = shownLimit();
    exhausted_ = false;
    reported_ = false;
    endResetModel();
}

void RecordSetModel::setRowLimit(int rows) {
    beginResetModel();
    rowLimit_ = std::max(1, rows);
    storedShown_ = shownLimit();
    endResetModel();
}

void RecordSetModel::reload() {
    beginResetModel();
    storedShown_ = shownLimit();
    exhausted_ = false;
    reported_ = false;
    endResetModel();
}

void RecordSetModel::syncRowCount() {
    const int target = shownLimit();
    if (target > storedShown_) {
        // Qt's row ranges are inclusive: going from 100 stored rows to 150 inserts rows 100 to
        // 149, and the pending rows move down behind them.
        beginInsertRows({}, storedShown_, target - 1);
        storedShown_ = target;
        endInsertRows();
    } else if (target < storedShown_) {
        // Someone else removed rows; the count showed it.
        beginRemoveRows({}, target, storedShown_ - 1);
        storedShown_ = target;
        endRemoveRows();
    }
}

int RecordSetModel::shownLimit() const {
    if (!recordSet_) return 0;
    const std::int64_t pending = recordSet_->pendingNewRows();
    // Pending rows use up part of the row limit: with a limit of 1000 and 3 pending, at most 997
    // stored rows are shown. This also keeps the result within an int.
    const std::int64_t room = std::max<std::int64_t>(0, rowLimit_ - pending);
    return static_cast<int>(std::min(recordSet_->knownRowCount(), room));
}

bool RecordSetModel::allRowsShown() const {
    // A count that is not exact may still grow, so showing every known row is not enough.
    return !recordSet_ || (recordSet_->rowCountExact() && storedShown_ >= recordSet_->knownRowCount());
}

int RecordSetModel::pendingNewRows() const {
    return recordSet_ ? recordSet_->pendingNewRows() : 0;
}

void RecordSetModel::setPendingNewRows(int count) {
    if (!recordSet_) throw nothingBound();
    // shownLimit keeps storedShown_ within rowLimit_, so the upper bound does not fall below zero,
    // which std::clamp requires.
    count = std::clamp(count, 0, rowLimit_ - storedShown_);
    const int before = recordSet_->pendingNewRows();
    if (count > before) {
        // With 5 stored rows shown, going from 1 pending row to 3 inserts rows 6 and 7.
        beginInsertRows({}, storedShown_ + before, storedShown_ + count - 1);
        recordSet_->setPendingNewRows(count);
        endInsertRows();
    } else if (count < before) {
        beginRemoveRows({}, storedShown_ + count, storedShown_ + before - 1);
        recordSet_->setPendingNewRows(count);
        endRemoveRows();
    }
}

// With 200 rows shown of 500 known, view row 200 is the first pending row and maps to record 500,
// and row 201 maps to 501.
std::int64_t RecordSetModel::recordRow(int row) const {
    if (row < storedShown_) return row;
    // Pending rows follow every stored row the record set knows, shown or not.
    return recordSet_->knownRowCount() + (row - storedShown_);
}

void RecordSetModel::setCurrentRow(int row) {
    if (!recordSet_) throw nothingBound();
    recordSet_->setCurrentRecord(row < 0 ? -1 : recordRow(row));
}

// The inverse of recordRow. It gives -1 both when there is no current record and when that record
// is known but not shown: with 200 shown of 500 known, record 300 has no view row.
int RecordSetModel::currentRow() const {
    if (!recordSet_) return -1;
    const std::int64_t record = recordSet_->currentRecord();
    if (record < 0) return -1;
    if (record < storedShown_) return static_cast<int>(record);
    const std::int64_t pending = record - recordSet_->knownRowCount();
    if (pending >= 0 && pending < recordSet_->pendingNewRows())
        return storedShown_ + static_cast<int>(pending);
    return -1;
}

int RecordSetModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !recordSet_) return 0;
    return storedShown_ + recordSet_->pendingNewRows();
}

int RecordSetModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !recordSet_) return 0;
    return static_cast<int>(recordSet_->fields().size());
}

QVariant RecordSetModel::data(const QModelIndex& index, int role) const {
    if (!recordSet_ || !isShown(index)) return {};
    // Views ask for many other roles; they are turned away before the row is read, as that read
    // can fail.
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ForegroundRole:
        case Qt::FontRole:
        case Qt::TextAlignmentRole:
            break;
        default:
            return {};
    }
    dbclient::Value value;
    try {
        // Copied: the record set's row is valid only until its next call.
        value = recordSet_->row(recordRow(index.row())).at(static_cast<std::size_t>(index.column()));
    } catch (const Failure& failure) {
        // Views call this while painting, and Qt does not support exceptions passing through its
        // event handling, so a failure becomes a signal and an empty cell.
        report(failure);
        return {};
    }
    const bool null = dbclient::isNull(value);
    switch (role) {
        case Qt::DisplayRole:
            return null ? QStringLiteral("NULL") : QString::fromStdString(dbclient::toText(value));
        case Qt::EditRole:
            // The editor starts empty on a NULL cell, so that leaving it empty keeps the NULL.
            return null ? QString() : QString::fromStdString(dbclient::toText(value));
        case Qt::ForegroundRole:
            if (null) return QColor(Qt::gray);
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
    if (role != Qt::DisplayRole || !recordSet_ || section < 0) return {};
    if (orientation == Qt::Horizontal) {
        const auto& fields = recordSet_->fields();
        if (section >= static_cast<int>(fields.size())) return {};
        return QString::fromStdString(fields[static_cast<std::size_t>(section)].name);
    }
    if (section >= rowCount()) return {};
    // Pending rows have no number yet; stored rows are numbered from 1.
    if (section >= storedShown_) return QStringLiteral("*");
    return section + 1;
}

Qt::ItemFlags RecordSetModel::flags(const QModelIndex& index) const {
    if (!isShown(index)) return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (recordSet_ && !recordSet_->isReadOnly()) flags |= Qt::ItemIsEditable;
    return flags;
}

bool RecordSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !recordSet_ || recordSet_->isReadOnly() || !isShown(index)) return false;
    try {
        const std::int64_t row = recordRow(index.row());
        const auto column = static_cast<std::size_t>(index.column());
        const dbclient::Value current = recordSet_->row(row).at(column);
        // An invalid QVariant is how a caller asks for NULL outright.
        const dbclient::Value edited =
            value.isValid() ? dbclient::qt::valueFromEdit(value.toString().toStdString(), current,
                                                          recordSet_->fields().at(column).typeName)
                            : dbclient::Value{dbclient::Null{}};
        // An unchanged value counts as success, but neither moves the current record nor sets the
        // field.
        if (edited == current) return true;
        // setField takes no row and acts on the current record, so this has to come first.
        recordSet_->setCurrentRecord(row);
        recordSet_->setField(index.column(), edited);
    } catch (const Failure& failure) {
        report(failure);
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

bool RecordSetModel::canFetchMore(const QModelIndex& parent) const {
    if (parent.isValid() || !recordSet_ || exhausted_) return false;
    // The limit covers stored and pending rows together, so adding pending rows can end fetching
    // early.
    if (storedShown_ >= rowLimit_ - recordSet_->pendingNewRows()) return false;
    return storedShown_ < recordSet_->knownRowCount() || !recordSet_->rowCountExact();
}

void RecordSetModel::fetchMore(const QModelIndex& parent) {
    if (!canFetchMore(parent)) return;
    // Known rows not yet shown need no read; the record set is asked for more only once they have
    // run out.
    if (storedShown_ >= recordSet_->knownRowCount()) {
        try {
            if (!recordSet_->fetchMore()) exhausted_ = true;
        } catch (const Failure& failure) {
            // Stops the view from repeating a failing read; setRecordSet and reload clear the
            // flag.
            exhausted_ = true;
            report(failure);
        }
    }
    syncRowCount();
}

void RecordSetModel::report(const Failure& failure) const {
    // One unreadable row would otherwise raise a signal for each cell painted. Binding a record
    // set or reloading allows the next report.
    if (reported_) return;
    reported_ = true;
    // Signals are not const, but data() is and has to report from there.
    emit const_cast<RecordSetModel*>(this)->failed(failure.number, QString::fromStdString(failure.message));
}
