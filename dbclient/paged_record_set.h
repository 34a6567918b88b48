// The backend-independent record set: a bounded cache of row pages found by keyset paging on each
// row's identity, the row count, the current record, the edit buffer and pending new rows. A
// backend supplies the reads and writes through the hooks below.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbclient/record_set.h"
#include "dbclient/row_view.h"

namespace dbclient {

// The hidden identity columns of one row (rowid, primary key, ctid ...), in key order. Empty for
// a record set without identity.
using RowKey = std::vector<Value>;

struct StoredRow {
    RowKey key;
    std::vector<Value> values;  // one per field
};

// One edited field of a stored row: what was read, and what is to be written.
// The values are the edit's own, not copies: a value may be a hundred megabytes.
struct FieldChange {
    int column = 0;
    const Value& original;
    const Value& edited;
};

// The failure of a read or write that finds the table's columns other than when its rows were read
// (another session added, dropped, renamed or retyped one). `what` names the step, as "cannot
// update the row"; empty for a read.
Failure columnsChanged(const std::string& what = {});

struct PagingLimits {
    int pageRows = 200;       // rows read by one hook call
    int maxCachedPages = 16;  // pages kept; the ones farthest from the latest access go first
    int maxAnchors = 4096;    // remembered (position, key) pairs for seeking to evicted pages
    int firstPageRows = 0;    // rows of the first read when fewer than a page (the screen's)

    static PagingLimits withFirstRead(int rows) {
        PagingLimits limits;
        limits.firstPageRows = rows;
        return limits;
    }
};

class PagedRecordSet : public RecordSet {
  public:
    const std::vector<Field>& fields() const override { return fields_; }

    std::int64_t knownRowCount() const override { return knownRows_; }
    bool rowCountExact() const override { return countExact_; }
    std::int64_t countRows() override;
    bool fetchMore() override;

    // The reference stays valid until the next call on this record set.
    const std::vector<Value>& row(std::int64_t row) override;
    // Straight from the backend's reads, in pages that grow while they stay small, past the cache.
    void readEach(const std::function<bool(const std::vector<Value>&)>& each) override;

    std::int64_t currentRecord() const override;
    void setCurrentRecord(std::int64_t row) override;
    bool currentRecordEdited() const override;
    void setField(int column, const Value& value) override;
    void takeField(int column, Value&& value) override;
    bool isEdited(std::int64_t row, int column) const override;

    // Pending new rows sit at positions knownRowCount() .. knownRowCount() + pendingNewRows() - 1,
    // so they move down as more stored rows become known.
    int pendingNewRows() const override { return static_cast<int>(pending_.size()); }
    void setPendingNewRows(int count) override;

    void Update() override;
    void Delete() override;
    void Refresh() override;

    bool isReadOnly() const override { return !hasIdentity_; }

    // Finds by the database: the first match on the far side of the row at `from`, then the
    // match's place by a count of the rows before it; the found row joins the cache, so it is
    // reachable however far beyond the rows read it lies.
    std::optional<FoundRow> findRow(const RowSearch& search, std::int64_t from) override;

    // The value a row had when read (before any edit), for the grid's "edited" display.
    const Value& originalValue(std::int64_t row, int column);

    // What the cache holds now, for tests and benchmarks of the memory bound.
    std::size_t cachedRows() const;
    std::size_t anchorCount() const { return anchors_.size(); }

  protected:
    PagedRecordSet(std::vector<Field> fields, bool hasIdentity, PagingLimits limits = {});

    // Reads the first page; a backend's factory calls it once the object is complete.
    void start();
    // The rows start() asks for.
    int firstReadRows() const;

    // --- backend hooks ---

    // Up to `limit` rows in ascending key order, strictly after `after` (from the first row when
    // null), skipping `skip` rows first. Without identity, `after` is always null and `skip` is
    // the absolute position.
    virtual std::vector<StoredRow> readForward(const RowKey* after, std::int64_t skip, int limit) = 0;
    // Up to `limit` rows in descending key order, strictly before `before` (from the last row
    // when null), skipping `skip` rows first. Only called when canReadBackward().
    virtual std::vector<StoredRow> readBackward(const RowKey* before, std::int64_t skip, int limit) = 0;
    virtual bool canReadBackward() const { return hasIdentity_; }
    virtual std::int64_t countAll() = 0;
    // Writes the changes to the one row with this identity, only if every field of the row still
    // holds the value it was read with (`original`, one per field), so that a change another
    // session made to any column is never written over; must throw (Failure 440) unless exactly
    // one row was changed. Returns the row's identity after the write (it changes when a key
    // column was edited).
    virtual RowKey updateRow(const RowKey& key, const std::vector<FieldChange>& changes,
                             const std::vector<Value>& original) = 0;
    // Deletes the one row with this identity still holding `original`; throws unless exactly one
    // row went.
    virtual void deleteRow(const RowKey& key, const std::vector<Value>& original) = 0;
    // Inserts a row with the given fields set (the others take their defaults).
    virtual void insertRow(const std::vector<std::pair<int, Value>>& values) = 0;
    // Drops what the backend keeps between reads (open cursors), before the rows are read again.
    virtual void resetReads() {}
    // Reads the table's columns again as Refresh begins, so that the rows read next and the
    // fields agree even when another session changed the table; nothing when the backend's
    // fields cannot change (the result of a query).
    virtual std::optional<std::vector<Field>> rereadFields() { return std::nullopt; }
    using SearchRange = RowRange;
    // The first row of `range` in which `search` finds its text, in the record set's order
    // (from the far end when the search goes backward); nothing when there is none.
    virtual std::optional<StoredRow> readMatch(const RowSearch& search, const SearchRange& range);
    // How many rows come before the row with this key in the record set's order.
    virtual std::int64_t countBefore(const RowKey& key);
    // The text of the failure for writes to a record set without identity.
    virtual std::string readOnlyMessage() const;

  private:
    struct Page {
        std::int64_t start = 0;
        std::vector<StoredRow> rows;
        std::uint64_t lastUse = 0;
        std::int64_t end() const { return start + static_cast<std::int64_t>(rows.size()); }
    };
    struct RowEdit {
        RowKey key;
        std::vector<Value> original;
        std::vector<Value> current;
        std::vector<bool> edited;
    };
    struct PendingRow {
        std::vector<Value> values;
        std::vector<bool> edited;
    };

    const StoredRow& storedRow(std::int64_t position);
    // Null when there is no such row.
    const StoredRow* loadAround(std::int64_t position, std::int64_t pageRows);
    const StoredRow* loadAround(std::int64_t position) { return loadAround(position, limits_.pageRows); }
    void insertPage(Page page);
    // Puts a row found at `position` into the cache, as a page of its own unless one holds it.
    void placeFound(std::int64_t position, StoredRow row);
    void evict(std::int64_t near);
    void forget();
    void afterOwnDelete(std::int64_t position);
    void requireWritable() const;
    std::optional<std::int64_t> currentStored() const;
    // Makes `position` current without writing anything (-1: none).
    void moveTo(std::int64_t position);
    // The edit of the row there, made on its first edit; `replaced` is the column that edit sets.
    RowEdit& editFor(std::int64_t position, std::size_t replaced);

    // Pending rows keep what was typed into the columns that are still there.
    void adoptFields(std::vector<Field> fields);

    std::vector<Field> fields_;
    const bool hasIdentity_;
    const PagingLimits limits_;

    std::map<std::int64_t, Page> pages_;      // by start position
    std::map<std::int64_t, RowKey> anchors_;  // position -> that row's key
    std::map<std::int64_t, RowEdit> edits_;   // stored rows with unwritten edits
    std::vector<PendingRow> pending_;
    std::uint64_t useClock_ = 0;

    std::int64_t knownRows_ = 0;
    bool countExact_ = false;

    // The current record: a stored row's position, or a pending row's index.
    std::int64_t currentPosition_ = -1;
    bool currentIsPending_ = false;
};

}  // namespace dbclient
