// The grid's table model over a record set: one column per field, rows read in batches as the
// view asks for them, pending new rows at the end, edits into the record set's current record.
#pragma once

#include <QAbstractTableModel>
#include <cstdint>
#include <limits>
#include <memory>

#include "app/failure.h"
#include "dbclient/record_set.h"

class RecordSetModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    // Rows shown at most, so that rows x row height fits the view's int pixel range for row heights
    // up to 64 pixels. A caller that knows its row height may set a tighter limit.
    static constexpr int kDefaultRowLimit = std::numeric_limits<int>::max() / 64;

    explicit RecordSetModel(QObject* parent = nullptr);

    // Binds (nullptr unbinds); the model is reset.
    void setRecordSet(std::shared_ptr<dbclient::RecordSet> recordSet);
    const std::shared_ptr<dbclient::RecordSet>& recordSet() const { return recordSet_; }

    void setRowLimit(int rows);
    int rowLimit() const { return rowLimit_; }

    // Reads the record set afresh after it was refreshed, updated or had rows deleted behind the
    // model's back; the model is reset.
    void reload();
    // Shows stored rows the record set has come to know without the model (after a count).
    void syncRowCount();

    // Stored rows shown (pending new rows not included), and whether that is all of them.
    int storedRowsShown() const { return storedShown_; }
    bool allRowsShown() const;

    // The record set's pending new rows, shown after the stored ones. Setting them fails
    // (Failure 440) when no record set is bound.
    int pendingNewRows() const;
    void setPendingNewRows(int count);

    // Makes the record set's current record the one shown in `row` (-1: none). Throws Failure.
    void setCurrentRow(int row);
    // The shown row of the record set's current record, or -1.
    int currentRow() const;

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

  signals:
    // A failure while the view read or wrote through the model. Reported once until the next
    // reset, so a broken connection does not repeat itself for every painted cell.
    void failed(int number, const QString& message);

  private:
    void report(const Failure& failure) const;
    bool isShown(const QModelIndex& index) const;
    int shownLimit() const;

    std::shared_ptr<dbclient::RecordSet> recordSet_;
    int storedShown_ = 0;
    int rowLimit_ = kDefaultRowLimit;
    bool exhausted_ = false;  // a read failed: stop asking for more until the next reset
    mutable bool reported_ = false;
};
