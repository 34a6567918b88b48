// The grid's table model over a record set: one column per field, a window of the record set's
// rows (the model's row 0 is the window's first record), rows read in batches as the view asks for
// them, pending new rows at the end, edits into the record set's current record.
#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QPixmap>
#include <cstdint>
#include <functional>
#include <memory>

#include "dbclient/record_set.h"
#include "failure/failure.h"

class RecordSetModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    // Rows in the window at most: a few screens, so a view over the model keeps nothing per row of
    // the table, however long the table is.
    static constexpr int kDefaultRowLimit = 2000;

    explicit RecordSetModel(QObject* parent = nullptr);

    // Binds (nullptr unbinds); the model is reset and the window starts at the first row.
    void setRecordSet(std::shared_ptr<dbclient::RecordSet> recordSet);
    const std::shared_ptr<dbclient::RecordSet>& recordSet() const { return recordSet_; }

    // The window's size in rows; the model is reset.
    void setRowLimit(int rows);
    int rowLimit() const { return rowLimit_; }

    // Reads the record set afresh after it was refreshed, updated or had rows deleted behind the
    // model's back; the model is reset and the window stays where it was, as far as rows remain.
    void reload();
    // Takes in the stored rows the record set has come to know without the model (after a count).
    void syncRowCount();

    // --- the window over the record set ---

    // The record (stored rows first, then pending new rows) shown in the model's row 0.
    std::int64_t windowStart() const { return offset_; }
    // Every record the model can show through its window: the stored rows known so far and the
    // pending new rows.
    std::int64_t totalRows() const;
    bool rowCountExact() const;
    // Moves the window so that it starts at `start` (clamped). The row count stays; persistent
    // indexes follow their records or become invalid when theirs leaves the window.
    void moveWindow(std::int64_t start);
    // Moves the window, when needed, so that `record` is in it, near its middle; returns its row.
    int reveal(std::int64_t record);
    // Asks the record set for the rows after the known ones; false when there were none.
    bool readMore();
    // Counts every row, so that the last one is known.
    void countRows();

    // Stored rows shown (pending new rows not included), and whether that is all of them.
    int storedRowsShown() const;
    bool allRowsShown() const;

    // The record set's pending new rows, shown after the stored ones; the window moves to the end
    // of the records when they would fall outside it. Setting them fails (Failure 440) when no
    // record set is bound.
    int pendingNewRows() const;
    void setPendingNewRows(int count);
    // Whether fetchMore stays away while there are pending new rows, so that rows read on do not
    // push them away from where the user types them (a view reads on by itself at its bottom).
    void setKeepPendingRowsInPlace(bool keep) { keepPending_ = keep; }

    // Makes the record set's current record the one shown in `row` (-1: none), writing the edits
    // of the record left first. Throws Failure, and then the current record stays.
    void setCurrentRow(int row);
    // Writes the current record's edits, if it has any. Throws Failure.
    void writeCurrentEdits();
    // An edit of the cell at `index` made by `edit` on the record set (a loaded file, NULL), as
    // typing makes one: the cell's row becomes current first (writing the row left), and the cell
    // and the pencil show the edit afterwards. Throws Failure, after which nothing is edited.
    void editCell(const QModelIndex& index, const std::function<void(dbclient::RecordSet&)>& edit);
    // The shown row of the record set's current record, or -1 (also when it is outside the window).
    int currentRow() const;
    // The record set's current record among totalRows(), or -1.
    std::int64_t currentRecord() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The record set's row behind a shown row.
    std::int64_t recordRow(int row) const;

    // True in a cell whose row has not been read yet: it is drawn as a placeholder.
    static constexpr int NotReadRole = Qt::UserRole + 1;
    // Waits for the shown rows [first, first + count) that are not read yet, the waiter showing the
    // wait; false when the user cancelled it. A failure is reported as the view's failures are.
    bool readShownRows(int first, int count);

  signals:
    // A failure while the view read or wrote through the model. Reported once until the next
    // reset, so a broken connection does not repeat itself for every painted cell.
    void failed(int number, const QString& message);
    // totalRows(), rowCountExact() or the window's place changed, with or without a change of rows.
    void windowChanged();
    // A cell was asked for whose row has not been read yet. Sent once until readShownRows().
    void rowsAwaited();

  private:
    // The pencil goes to the row whose edits are not written yet, and from the row that had it.
    void updateEditMark();
    const QPixmap& pencilMark() const;
    const QPixmap& blankMark() const;
    // Runs a step that may write the current record, then shows what the write changed.
    void afterWrite(const std::function<void()>& step);
    void report(const Failure& failure) const;
    // Rows the record set read by itself (on another thread) have come, or reading them failed.
    void rowsArrived(const Failure* failure);
    bool isShown(const QModelIndex& index) const;
    // The window's fields from the record set's counts, keeping the start where rows remain.
    void resetWindow(std::int64_t start);
    std::int64_t clampStart(std::int64_t start) const;

    std::shared_ptr<dbclient::RecordSet> recordSet_;
    int rowLimit_ = kDefaultRowLimit;
    std::int64_t offset_ = 0;  // the record in row 0
    std::int64_t known_ = 0;   // stored rows, as the model last took them from the record set
    int pending_ = 0;          // pending new rows, likewise
    int rows_ = 0;             // rows in the window
    bool keepPending_ = false;
    bool exhausted_ = false;  // a read failed: stop asking for more until the next reset
    mutable bool reported_ = false;
    mutable bool awaited_ = false;
    std::int64_t marked_ = -1;  // the record whose selector shows the pencil
    mutable QPixmap pencilMark_;
    mutable QColor pencilColour_;
    mutable QPixmap blankMark_;
};
