// A record set: the rows of one query, read lazily, with a current record and an edit buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbclient/row_search.h"
#include "dbclient/value.h"
#include "failure/failure.h"

namespace dbclient {

class DbDatabase;

struct Field {
    std::string name;
    std::string typeName;  // as the database names the column's type; may be empty
};

class RecordSet {
  public:
    virtual ~RecordSet() = default;

    virtual const std::vector<Field>& fields() const = 0;

    // Rows known to exist so far. Grows as rows are read; equals the table's row count once
    // rowCountExact() is true. Never blocks on a full count.
    virtual std::int64_t knownRowCount() const = 0;
    virtual bool rowCountExact() const = 0;
    // Counts every row (may take a while on a large table); afterwards rowCountExact() is true.
    virtual std::int64_t countRows() = 0;
    // Reads more rows after the known ones (a page); returns false when there are no more.
    virtual bool fetchMore() = 0;

    // The row at position `row` (0-based, below knownRowCount(), or anywhere once the count is
    // exact), read from the database if it is not cached. A pending new row (see addNew) comes
    // after the stored rows.
    virtual const std::vector<Value>& row(std::int64_t row) = 0;

    // Hands the stored rows to `each` in order as they are read, from the first; `each` returns
    // false to stop. For reading all of them once (an export), so none of them is kept.
    virtual void readEach(const std::function<bool(const std::vector<Value>&)>& each) {
        for (std::int64_t i = 0;; ++i) {
            if (i >= knownRowCount() && (rowCountExact() || !fetchMore())) return;
            if (i >= knownRowCount() || !each(row(i))) return;
        }
    }

    // Current record and its edit buffer.
    virtual std::int64_t currentRecord() const = 0;  // -1 when there is none
    // Moving off a record with unwritten edits writes them first, as Update does; when that write
    // fails the move does not happen and the edits stay with the current record.
    virtual void setCurrentRecord(std::int64_t row) = 0;
    // Whether the current record holds edits not written yet (a pending new row: any value typed).
    virtual bool currentRecordEdited() const = 0;
    virtual void setField(int column, const Value& value) = 0;  // edits the current record
    // setField for a value that may be large (a file's bytes): it is moved in, not copied.
    virtual void takeField(int column, Value&& value) { setField(column, value); }
    virtual bool isEdited(std::int64_t row, int column) const = 0;

    // New rows waiting to be inserted by Update, shown after the stored rows.
    virtual int pendingNewRows() const = 0;
    virtual void setPendingNewRows(int count) = 0;

    // Writes the current record's edits (inserts it when it is a pending new row). Fails when
    // the row was changed or removed since it was read, or when the record set is read-only.
    virtual void Update() = 0;
    // Removes the current record from its table, under the same rules.
    virtual void Delete() = 0;
    // Reads the rows again; the current record's unwritten edits are discarded, pending new rows
    // keep their values.
    virtual void Refresh() = 0;

    // Writes the current record's edits when it has any; otherwise writes nothing.
    void writeCurrentEdits() {
        if (currentRecordEdited()) Update();
    }

    // Runs `body` on the record set that holds the rows, where it lives (a threaded record set's
    // worker), and waits for it; `edits` when the body changes the rows, so that what the window
    // holds of them is taken again. After a cancelled wait `body` may run on: it owns what it touches.
    virtual void withRows(const std::string& description, std::function<void(RecordSet&)> body, bool edits) {
        (void)description;
        (void)edits;
        body(*this);
    }

    // See dbclient::findRow. A record set that cannot search says so by a Failure.
    virtual std::optional<FoundRow> findRow(const RowSearch& search, std::int64_t from);

    virtual bool isReadOnly() const = 0;
    virtual std::shared_ptr<DbDatabase> database() const = 0;

    // The row if it can be had without waiting, else null. A record set read by another thread
    // then asks for it, and `listener` (below) runs on the caller's thread when it has come, or
    // with the failure when reading it failed. The grid asks this way while painting.
    virtual const std::vector<Value>* rowIfHeld(std::int64_t position) { return &row(position); }
    virtual void setArrivalListener(std::function<void(const Failure*)> listener) { (void)listener; }
};

}  // namespace dbclient
