#include "dbclient/threaded/threaded_record_set.h"

#include "dbclient/paged_record_set.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include "dbclient/threaded/threaded_database.h"

namespace dbclient::threaded {

namespace {

// Rows held on the window's thread: a few screens around where the grid looks.
constexpr std::int64_t kSnapshotRows = 300;
// A row this close to the centre of a read on its way comes with it.
constexpr std::int64_t kNearRead = kSnapshotRows / 3;
// Runs of rows kept beside the latest snapshot's.
constexpr std::size_t kKeptRuns = 3;

}  // namespace

Snapshot capture(RecordSet& records, std::int64_t centre) {
    Snapshot snapshot;
    snapshot.known = records.knownRowCount();
    snapshot.exact = records.rowCountExact();
    snapshot.pending = records.pendingNewRows();
    snapshot.current = records.currentRecord();
    snapshot.currentEdited = records.currentRecordEdited();
    snapshot.fields = records.fields();
    const std::int64_t total = snapshot.known + snapshot.pending;
    snapshot.first = std::clamp<std::int64_t>(centre - kSnapshotRows / 2, 0,
                                              std::max<std::int64_t>(0, total - kSnapshotRows));
    const std::int64_t end = std::min(total, snapshot.first + kSnapshotRows);
    const int columns = static_cast<int>(records.fields().size());
    for (std::int64_t row = snapshot.first; row < end; ++row) {
        Snapshot::Row copy;
        try {
            copy.values = records.row(row);
        } catch (const Failure&) {
            // The rows before it stand; the grid asks again for the rest and hears the failure then.
            if (snapshot.rows.empty()) throw;
            break;
        }
        copy.edited.reserve(static_cast<std::size_t>(columns));
        for (int column = 0; column < columns; ++column) copy.edited.push_back(records.isEdited(row, column));
        snapshot.rows.push_back(std::move(copy));
    }
    return snapshot;
}

std::shared_ptr<ThreadedRecordSet> ThreadedRecordSet::create(std::shared_ptr<ThreadedDatabase> database,
                                                             std::shared_ptr<RecordSet> inner,
                                                             std::string table, Snapshot first) {
    // Fields and identity are fixed once the record set is open, so they are read here.
    std::vector<Field> fields = inner->fields();
    const bool readOnly = inner->isReadOnly();
    auto records = std::shared_ptr<ThreadedRecordSet>(
        new ThreadedRecordSet(std::move(database), std::move(inner), std::move(table), std::move(first),
                              std::move(fields), readOnly));
    // A first read of only the screen's rows: the rest of the page follows, ahead of the count, so
    // that scrolling on finds its rows. Posted, so the rows this set replaces are let go first.
    if (!records->snapshot_.exact && records->snapshot_.known < PagingLimits{}.pageRows)
        records->database_->post([self = records->weak_from_this()] {
            if (const auto held = self.lock()) held->fetchMore();
        });
    records->countLater();
    return records;
}

ThreadedRecordSet::ThreadedRecordSet(std::shared_ptr<ThreadedDatabase> database,
                                     std::shared_ptr<RecordSet> inner, std::string table, Snapshot first,
                                     std::vector<Field> fields, bool readOnly)
    : database_(std::move(database)),
      inner_(std::move(inner)),
      table_(std::move(table)),
      fields_(std::move(fields)),
      readOnly_(readOnly),
      snapshot_(std::move(first)) {}

ThreadedRecordSet::~ThreadedRecordSet() {
    // Its count is no use now, and would hold up the rows that replace it.
    if (counting_) database_->giveWay();
    // Its cursors and caches belong to the worker's connection.
    database_->release([inner = std::move(inner_)]() mutable { inner.reset(); });
}

std::shared_ptr<DbDatabase> ThreadedRecordSet::database() const {
    return database_;
}

const Snapshot::Row* ThreadedRecordSet::snapshotRow(std::int64_t row) const {
    const auto in = [row](std::int64_t first,
                          const std::vector<Snapshot::Row>& rows) -> const Snapshot::Row* {
        const std::int64_t at = row - first;
        if (at < 0 || at >= static_cast<std::int64_t>(rows.size())) return nullptr;
        return &rows[static_cast<std::size_t>(at)];
    };
    if (const Snapshot::Row* held = in(snapshot_.first, snapshot_.rows)) return held;
    for (const Run& run : kept_)
        if (const Snapshot::Row* held = in(run.first, run.rows)) return held;
    return nullptr;
}

void ThreadedRecordSet::keepRowsOf(const Snapshot& next) {
    // Stored rows keep their places while rows are added after them; pending rows move, so they
    // are not kept.
    const std::int64_t stored = std::min(snapshot_.known, next.known);
    const std::int64_t nextEnd = next.first + static_cast<std::int64_t>(next.rows.size());
    Run run{snapshot_.first, std::move(snapshot_.rows)};
    kept_.push_back(std::move(run));
    std::vector<Run> kept;
    for (Run& held : kept_) {
        const std::int64_t end = std::min(stored, held.first + static_cast<std::int64_t>(held.rows.size()));
        // What the new snapshot holds comes from it alone.
        if (end <= held.first || (held.first < nextEnd && end > next.first)) continue;
        held.rows.resize(static_cast<std::size_t>(end - held.first));
        kept.push_back(std::move(held));
    }
    if (kept.size() > kKeptRuns) kept.erase(kept.begin(), kept.end() - kKeptRuns);
    kept_ = std::move(kept);
}

void ThreadedRecordSet::change(const std::string& description, std::function<void(RecordSet&)> body) {
    ++generation_;
    const std::int64_t centre = lastAsked_;
    auto result = std::make_shared<Snapshot>();
    auto captured = std::make_shared<std::atomic<bool>>(false);
    try {
        database_->serverOperation([&] {
            database_->run(description, [inner = inner_, body = std::move(body), result, captured, centre] {
                try {
                    body(*inner);
                } catch (...) {
                    // What the failed step left (a refused move keeps its edits) is still what to show.
                    try {
                        *result = capture(*inner, centre);
                        *captured = true;
                    } catch (const Failure&) {
                    }
                    throw;
                }
                *result = capture(*inner, centre);
                *captured = true;
            });
        });
    } catch (const Cancelled&) {
        throw;
    } catch (const Failure&) {
        if (*captured) take(std::move(*result));
        throw;
    }
    take(std::move(*result));
}

void ThreadedRecordSet::take(Snapshot snapshot) {
    const bool counted = snapshot.known != snapshot_.known || snapshot.exact != snapshot_.exact ||
                         snapshot.pending != snapshot_.pending;
    // The change may have written or removed any of them.
    kept_.clear();
    snapshot_ = std::move(snapshot);
    fields_ = snapshot_.fields;
    // A count that ended while the step waited changed what the grid shows; it hears once the
    // step's caller has unwound.
    if (counted)
        database_->post([self = weak_from_this()] {
            if (const auto records = self.lock(); records && records->listener_) records->listener_(nullptr);
        });
}

const std::vector<Value>* ThreadedRecordSet::rowIfHeld(std::int64_t row) {
    lastAsked_ = row;
    // A kept run in use is the last to go.
    for (auto run = kept_.begin(); run != kept_.end(); ++run)
        if (row >= run->first && row < run->first + static_cast<std::int64_t>(run->rows.size())) {
            std::rotate(run, run + 1, kept_.end());
            break;
        }
    if (const Snapshot::Row* held = snapshotRow(row)) return &held->values;
    requestRows(row);
    return nullptr;
}

const std::vector<Value>& ThreadedRecordSet::row(std::int64_t row) {
    lastAsked_ = row;
    if (const Snapshot::Row* held = snapshotRow(row)) return held->values;
    // Reading it may make it known (the rows after the first page), so it is read first.
    change("Reading the rows of " + table_, [row](RecordSet& records) { (void)records.row(row); });
    if (const Snapshot::Row* held = snapshotRow(row)) return held->values;
    throw failures::component("row " + std::to_string(row + 1) + " of " + table_ + " could not be read");
}

bool ThreadedRecordSet::isEdited(std::int64_t row, int column) const {
    const Snapshot::Row* held = snapshotRow(row);
    return held && column >= 0 && static_cast<std::size_t>(column) < held->edited.size() &&
           held->edited[static_cast<std::size_t>(column)];
}

void ThreadedRecordSet::requestRows(std::int64_t centre) {
    if (reading_ && std::abs(centre - readingCentre_) < kNearRead) return;
    reading_ = true;
    readingCentre_ = centre;
    inBackground(
        "Reading the rows of " + table_, centre, [](RecordSet&) {}, &ThreadedRecordSet::reading_);
}

bool ThreadedRecordSet::fetchMore() {
    if (snapshot_.exact) return false;
    if (reading_) return true;
    reading_ = true;
    readingCentre_ = snapshot_.known;
    inBackground(
        "Reading the rows of " + table_, lastAsked_, [](RecordSet& records) { records.fetchMore(); },
        &ThreadedRecordSet::reading_);
    return true;
}

void ThreadedRecordSet::countLater() {
    // Once the command that opened the rows has returned: its own steps go first on the worker.
    database_->post([self = weak_from_this()] {
        if (const auto records = self.lock()) records->countInBackground();
    });
}

void ThreadedRecordSet::countInBackground() {
    if (snapshot_.exact || counting_) return;
    counting_ = true;
    inBackground(
        "Counting the rows of " + table_, lastAsked_,
        [](RecordSet& records) {
            // A count the user asked for meanwhile has done the work already.
            if (!records.rowCountExact()) records.countRows();
        },
        &ThreadedRecordSet::counting_, std::make_shared<std::atomic<bool>>(false));
}

void ThreadedRecordSet::inBackground(const std::string& description, std::int64_t centre,
                                     std::function<void(RecordSet&)> body, bool ThreadedRecordSet::*busy,
                                     std::shared_ptr<std::atomic<bool>> yielded) {
    const std::uint64_t generation = generation_;
    auto result = std::make_shared<Snapshot>();
    auto work = [inner = inner_, result, centre, body = std::move(body)] {
        body(*inner);
        *result = capture(*inner, centre);
    };
    auto done = [self = weak_from_this(), generation, result, busy, yielded](std::exception_ptr failure,
                                                                             bool cancelled) {
        const auto records = self.lock();
        if (!records) return;
        records.get()->*busy = false;
        // Stopped for a call waited for meanwhile: these rows, still open, are counted after it.
        if (yielded && *yielded) {
            records->countLater();
            return;
        }
        records->arrived(generation, std::move(*result), failure, cancelled);
    };
    if (yielded)
        database_->yieldingBackground(description, std::move(work), yielded, std::move(done));
    else
        database_->background(description, std::move(work), std::move(done));
}

void ThreadedRecordSet::arrived(std::uint64_t generation, Snapshot snapshot, std::exception_ptr failure,
                                bool cancelled) {
    if (database_->waiting()) {
        auto held = std::make_shared<Snapshot>(std::move(snapshot));
        database_->afterWait([self = weak_from_this(), generation, held, failure, cancelled] {
            if (const auto records = self.lock())
                records->arrived(generation, std::move(*held), failure, cancelled);
        });
        return;
    }
    // A change waited for since then has taken a newer snapshot.
    if (generation != generation_) return;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const Failure& f) {
            // Work the user's Cancel stopped along with a step is no news.
            if (listener_ && !cancelled) listener_(&f);
        } catch (...) {
        }
        return;
    }
    // Moves are made here first and reach the worker after what was already queued.
    snapshot.current = snapshot_.current;
    keepRowsOf(snapshot);
    snapshot_ = std::move(snapshot);
    if (listener_) listener_(nullptr);
}

std::optional<FoundRow> ThreadedRecordSet::findRow(const RowSearch& search, std::int64_t from) {
    ++generation_;
    const std::int64_t centre = lastAsked_;
    auto found = std::make_shared<std::optional<FoundRow>>();
    auto result = std::make_shared<Snapshot>();
    database_->serverOperation([&] {
        database_->run("Finding \"" + search.text + "\" in the rows of " + table_,
                       [inner = inner_, search, from, found, result, centre] {
                           *found = inner->findRow(search, from);
                           *result = capture(*inner, *found ? (*found)->position : centre);
                       });
    });
    if (*found) lastAsked_ = (*found)->position;
    take(std::move(*result));
    return *found;
}

std::int64_t ThreadedRecordSet::countRows() {
    if (!snapshot_.exact)
        change("Counting the rows of " + table_, [](RecordSet& records) {
            if (!records.rowCountExact()) records.countRows();
        });
    return snapshot_.known;
}

void ThreadedRecordSet::setCurrentRecord(std::int64_t row) {
    if (row == snapshot_.current) return;
    if (row >= 0) lastAsked_ = row;
    // Moving off unwritten edits writes them, and a failed write refuses the move: that waits.
    if (snapshot_.currentEdited) {
        change("Writing a row of " + table_, [row](RecordSet& records) { records.setCurrentRecord(row); });
        return;
    }
    // A plain move takes no time on the worker, so it goes without waiting: a count running there
    // must not hold up the grid's first screen.
    snapshot_.current = row;
    database_->background(
        "Moving to a row of " + table_, [inner = inner_, row] { inner->setCurrentRecord(row); },
        [self = weak_from_this()](std::exception_ptr failure, bool cancelled) {
            if (const auto records = self.lock(); records && failure)
                records->arrived(records->generation_, {}, failure, cancelled);
        });
}

void ThreadedRecordSet::setField(int column, const Value& value) {
    change("Editing a row of " + table_,
           [column, value](RecordSet& records) { records.setField(column, value); });
}

void ThreadedRecordSet::takeField(int column, Value&& value) {
    // Moved into the job and from there into the edit: a large value is never copied on the way.
    auto moved = std::make_shared<Value>(std::move(value));
    change("Editing a row of " + table_,
           [column, moved](RecordSet& records) { records.takeField(column, std::move(*moved)); });
}

void ThreadedRecordSet::withRows(const std::string& description, std::function<void(RecordSet&)> body,
                                 bool edits) {
    if (edits) {
        change(description, std::move(body));
        return;
    }
    database_->run(description, [inner = inner_, body = std::move(body)] { body(*inner); });
}

void ThreadedRecordSet::setPendingNewRows(int count) {
    change("Adding rows to " + table_, [count](RecordSet& records) { records.setPendingNewRows(count); });
}

void ThreadedRecordSet::Update() {
    change("Writing a row of " + table_, [](RecordSet& records) { records.Update(); });
}

void ThreadedRecordSet::Delete() {
    change("Deleting a row of " + table_, [](RecordSet& records) { records.Delete(); });
}

void ThreadedRecordSet::Refresh() {
    change("Reading the rows of " + table_, [](RecordSet& records) { records.Refresh(); });
    countLater();
}

}  // namespace dbclient::threaded
