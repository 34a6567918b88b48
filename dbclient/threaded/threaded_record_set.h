// A record set whose rows are read on its database's worker thread. The window's thread keeps a
// snapshot of the rows around where the grid last looked: the grid's model asks for rows while
// painting, where no wait may happen, so rowIfHeld() answers from the snapshot at once and asks
// the worker for the rest, and the arrival listener hears when they have come. row() waits.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbclient/record_set.h"

namespace dbclient::threaded {

class ThreadedDatabase;

// What the window's thread knows of a record set: its counts, its current record and a run of
// rows from `first` on.
struct Snapshot {
    struct Row {
        std::vector<Value> values;
        std::vector<bool> edited;
    };
    std::int64_t known = 0;
    bool exact = false;
    int pending = 0;
    std::int64_t current = -1;
    bool currentEdited = false;
    std::int64_t first = 0;
    std::vector<Row> rows;
    // The fields now: Refresh reads them again, and another session may have changed the table.
    std::vector<Field> fields;
};

// Reads the snapshot around `centre` from the record set; on the worker.
Snapshot capture(RecordSet& records, std::int64_t centre);

class ThreadedRecordSet final : public RecordSet, public std::enable_shared_from_this<ThreadedRecordSet> {
  public:
    static std::shared_ptr<ThreadedRecordSet> create(std::shared_ptr<ThreadedDatabase> database,
                                                     std::shared_ptr<RecordSet> inner, std::string table,
                                                     Snapshot first);
    ~ThreadedRecordSet() override;

    const std::vector<Field>& fields() const override { return fields_; }
    std::int64_t knownRowCount() const override { return snapshot_.known; }
    bool rowCountExact() const override { return snapshot_.exact; }
    std::int64_t countRows() override;
    bool fetchMore() override;
    const std::vector<Value>& row(std::int64_t row) override;
    const std::vector<Value>* rowIfHeld(std::int64_t row) override;

    std::int64_t currentRecord() const override { return snapshot_.current; }
    void setCurrentRecord(std::int64_t row) override;
    bool currentRecordEdited() const override { return snapshot_.currentEdited; }
    void setField(int column, const Value& value) override;
    void takeField(int column, Value&& value) override;
    bool isEdited(std::int64_t row, int column) const override;
    int pendingNewRows() const override { return snapshot_.pending; }
    void setPendingNewRows(int count) override;

    void Update() override;
    void Delete() override;
    void Refresh() override;

    void withRows(const std::string& description, std::function<void(RecordSet&)> body, bool edits) override;
    // Waits for the worker's search, showing the wait; the rows around the one found come with it.
    std::optional<FoundRow> findRow(const RowSearch& search, std::int64_t from) override;

    bool isReadOnly() const override { return readOnly_; }
    std::shared_ptr<DbDatabase> database() const override;
    void setArrivalListener(std::function<void(const Failure*)> listener) override {
        listener_ = std::move(listener);
    }

  private:
    ThreadedRecordSet(std::shared_ptr<ThreadedDatabase> database, std::shared_ptr<RecordSet> inner,
                      std::string table, Snapshot first, std::vector<Field> fields, bool readOnly);

    // Runs `change` on the worker, waiting for it, and takes the snapshot it leaves.
    void change(const std::string& description, std::function<void(RecordSet&)> change);
    // Reads around `centre` in the background, unless such a read is on its way.
    void requestRows(std::int64_t centre);
    // Counts in the background, so the first screen never waits for the count.
    void countLater();
    void countInBackground();
    // Runs `body` and takes a snapshot around `centre` on the worker, without waiting; `busy` is
    // the flag that keeps a second such read from being asked for meanwhile.
    void inBackground(const std::string& description, std::int64_t centre,
                      std::function<void(RecordSet&)> body, bool ThreadedRecordSet::*busy,
                      std::shared_ptr<std::atomic<bool>> yielded = nullptr);
    void arrived(std::uint64_t generation, Snapshot snapshot, std::exception_ptr failure, bool cancelled);
    // Takes a change's snapshot, and tells the listener later when the counts moved under it.
    void take(Snapshot snapshot);
    const Snapshot::Row* snapshotRow(std::int64_t row) const;
    // Keeps the stored rows of the snapshot being replaced by a background read, so that a read
    // far from the screen does not take away the rows the screen shows.
    void keepRowsOf(const Snapshot& next);

    const std::shared_ptr<ThreadedDatabase> database_;
    std::shared_ptr<RecordSet> inner_;  // touched only on the worker
    const std::string table_;
    std::vector<Field> fields_;
    const bool readOnly_;

    Snapshot snapshot_;
    // Earlier runs of stored rows, the most recently used last; emptied by every change waited for.
    struct Run {
        std::int64_t first = 0;
        std::vector<Snapshot::Row> rows;
    };
    std::vector<Run> kept_;
    // Bumped by every change the caller waits for; a background read taken before it is stale.
    std::uint64_t generation_ = 0;
    std::int64_t lastAsked_ = 0;  // the row the grid last asked for: snapshots centre on it
    bool reading_ = false;
    std::int64_t readingCentre_ = -1;
    bool counting_ = false;
    std::function<void(const Failure*)> listener_;
};

}  // namespace dbclient::threaded
