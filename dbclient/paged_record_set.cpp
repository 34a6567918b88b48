/*
 * Serves rows by position from a bounded page cache filled through virtual read hooks, and layers
 * unwritten edits and new rows on top. A lookup tries pending rows, then edits, then cached pages,
 * and on a miss reads the gap around the position, seeking from the nearest remembered key. Edits
 * stay in memory until they are written, which happens on an explicit call or when the current
 * record moves off an edited row. Page starts, anchors, edits and the current record all hang on
 * row positions, so whatever shifts positions must renumber or drop them together.
 */
#include "dbclient/paged_record_set.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "failure/failure.h"

namespace dbclient {

namespace {

// Stands for an end that is not known yet. It is compared and subtracted from, but nothing is
// added to it, so it cannot overflow.
constexpr std::int64_t kUnbounded = std::numeric_limits<std::int64_t>::max();

// Positions count from 0 while messages count from 1, so position 0 is reported as row 1.
Failure noSuchRow(std::int64_t position) {
    return failures::component("there is no row " + std::to_string(position + 1) + " in the record set");
}

Failure noCurrentRecord() {
    return failures::component("there is no current record");
}

}  // namespace

Failure columnsChanged(const std::string& what) {
    // With "cannot update the row" as the step, the text starts with that step and ends in
    // "nothing was written"; a read has nothing to say about writing, so it gets the shorter form.
    const std::string changed =
        "the table's columns have changed since its rows were read; press refresh to read them again";
    if (what.empty()) return failures::component("cannot read the rows: " + changed);
    return failures::component(what + ": " + changed + "; nothing was written");
}

PagedRecordSet::PagedRecordSet(std::vector<Field> fields, bool hasIdentity, PagingLimits limits)
    : fields_(std::move(fields)), hasIdentity_(hasIdentity), limits_(limits) {}

std::string PagedRecordSet::readOnlyMessage() const {
    return "the record set is read-only: it has no row identity";
}

// findRow calls this and then countBefore, so a backend that offers searching has to override
// both; the defaults refuse.
std::optional<StoredRow> PagedRecordSet::readMatch(const RowSearch&, const SearchRange&) {
    throw failures::component("these rows cannot be searched");
}

std::int64_t PagedRecordSet::countBefore(const RowKey&) {
    throw failures::component("these rows cannot be searched");
}

// The search may take two reads. From row 10 going forward, the first covers the rows after 10 and
// the second runs from the first row through row 10. A match only in row 10 itself is therefore
// still found, and reported as wrapped.
std::optional<FoundRow> PagedRecordSet::findRow(const RowSearch& search, std::int64_t from) {
    // Without an identity a found row has no place to be counted to.
    if (!hasIdentity_)
        throw failures::component("these rows cannot be searched: they have no identity to find a row by");
    if (search.text.empty()) throw failures::component("there is no text to find");
    if (search.column && (*search.column < 0 || static_cast<std::size_t>(*search.column) >= fields_.size()))
        throw failures::component("the rows have no column " + std::to_string(*search.column + 1));
    // The key is a copy, so the ranges built from it do not depend on the page it came from. When
    // `from` is negative or past the known rows there is no key: the first read then covers all
    // rows and no second one is needed.
    std::optional<RowKey> key;
    if (from >= 0 && from < knownRows_) key = storedRow(from).key;
    const bool later = !search.backward;
    std::optional<StoredRow> found = readMatch(search, {key ? &*key : nullptr, later, false});
    bool wrapped = false;
    // Once round: from the other end up to the row it started from, that row last.
    if (!found && key) {
        found = readMatch(search, {&*key, !later, true});
        wrapped = true;
    }
    if (!found) return std::nullopt;
    // The number of rows before the match is its zero-based position: 41 rows before it means
    // position 41.
    const std::int64_t position = countBefore(found->key);
    placeFound(position, std::move(*found));
    return FoundRow{position, wrapped};
}

void PagedRecordSet::placeFound(std::int64_t position, StoredRow row) {
    // The page that could hold a position is the last one starting at or before it, hence the step
    // back from upper_bound. With pages starting at 0 and 400, position 250 leads to page 0, whose
    // end then decides whether the row is held.
    auto it = pages_.upper_bound(position);
    if (it != pages_.begin()) {
        Page& page = std::prev(it)->second;
        if (position < page.end()) {
            const StoredRow& held = page.rows[static_cast<std::size_t>(position - page.start)];
            if (held.key == row.key) {
                page.lastUse = ++useClock_;
                return;
            }
            // Someone else's changes moved the rows since they were read: what is held is stale.
            forget();
        }
    }
    // Rows added by others since the count put the found row past it.
    if (countExact_ && position >= knownRows_) countExact_ = false;
    Page page;
    page.start = position;
    page.rows.push_back(std::move(row));
    page.lastUse = ++useClock_;
    insertPage(std::move(page));
    evict(position);
}

void PagedRecordSet::start() {
    // On an empty table this read returns nothing with nothing skipped, which settles the count at
    // exactly 0.
    loadAround(0, firstReadRows());
}

int PagedRecordSet::firstReadRows() const {
    // Rows without identity come from one run of the query, whose first rows may cost it all
    // (a sort): a short first read saves little there, and the rest would queue behind it.
    if (!hasIdentity_) return limits_.pageRows;
    // The shorter size applies only from 1 up to one less than a page: with pages of 200, 40 gives
    // 40, while 0 or 500 gives 200.
    const int first = limits_.firstPageRows;
    return first > 0 && first < limits_.pageRows ? first : limits_.pageRows;
}

std::size_t PagedRecordSet::cachedRows() const {
    std::size_t total = 0;
    for (const auto& [start, page] : pages_) total += page.rows.size();
    return total;
}

std::int64_t PagedRecordSet::countRows() {
    const std::int64_t count = countAll();
    // Rows beyond the count were removed by someone else since they were read.
    while (!pages_.empty() && pages_.rbegin()->second.end() > count) pages_.erase(std::prev(pages_.end()));
    anchors_.erase(anchors_.lower_bound(count), anchors_.end());
    knownRows_ = count;
    countExact_ = true;
    return count;
}

// Reads at the first unknown position. Success is judged by whether knownRows_ grew, because an
// empty read may just settle that the rows end here.
bool PagedRecordSet::fetchMore() {
    if (countExact_) return false;
    const std::int64_t before = knownRows_;
    loadAround(knownRows_);
    return knownRows_ > before;
}

namespace {

// Adds the text and blob contents to the fixed size of each value, since the contents dominate for
// large fields. Keys are not counted.
std::size_t bytesOf(const std::vector<StoredRow>& rows) {
    std::size_t bytes = 0;
    for (const StoredRow& row : rows)
        for (const Value& value : row.values) {
            bytes += sizeof(Value);
            if (const auto* text = std::get_if<std::string>(&value)) bytes += text->size();
            if (const auto* blob = std::get_if<Blob>(&value)) bytes += blob->bytes.size();
        }
    return bytes;
}

}  // namespace

// Hands out the values as the backend returns them, so unwritten edits and pending rows are not
// included. The callback ends the run early by returning false.
void PagedRecordSet::readEach(const std::function<bool(const std::vector<Value>&)>& each) {
    // A page costs the backend a statement (a round trip to a server), so pages grow up to this
    // many rows, while one page's values stay under a few MB.
    constexpr int kMostRows = 20000;
    constexpr std::size_t kPageBytes = 4 << 20;
    int limit = limits_.pageRows;
    std::int64_t read = 0;
    RowKey after;
    for (;;) {
        // With an identity each page continues after the last key seen and skips nothing; without
        // one the only way on is to skip the rows already read.
        const std::vector<StoredRow> rows =
            readForward(hasIdentity_ && read > 0 ? &after : nullptr, hasIdentity_ ? 0 : read, limit);
        for (const StoredRow& row : rows)
            if (!each(row.values)) return;
        // A short page is the last one. When the rows divide evenly into pages, one more read
        // returns an empty page and ends here. Past this line the page is full, so adding `limit`
        // to `read` counts its rows exactly and rows.back() exists.
        if (static_cast<int>(rows.size()) < limit) return;
        read += limit;
        if (hasIdentity_) after = rows.back().key;
        // Small pages double: 200, 400 and so on to 12800, then 20000 at the cap. Pages above 4 MB
        // halve, down to one row at the least, and between 2 and 4 MB the size stays, so it does
        // not swing back and forth.
        const std::size_t bytes = bytesOf(rows);
        if (bytes < kPageBytes / 2 && limit < kMostRows)
            limit = std::min(kMostRows, limit * 2);
        else if (bytes > kPageBytes && limit > 1)
            limit = std::max(1, limit / 2);
    }
}

// Returns a reference into a cached page, so it lasts only until that page is changed or evicted.
// While the count is not exact, a position past knownRows_ is tried with a read before it is
// refused.
const StoredRow& PagedRecordSet::storedRow(std::int64_t position) {
    if (position < 0 || (countExact_ && position >= knownRows_)) throw noSuchRow(position);
    auto it = pages_.upper_bound(position);
    if (it != pages_.begin()) {
        Page& page = std::prev(it)->second;
        if (position < page.end()) {
            page.lastUse = ++useClock_;
            return page.rows[static_cast<std::size_t>(position - page.start)];
        }
    }
    const StoredRow* loaded = loadAround(position);
    if (!loaded) throw noSuchRow(position);
    return *loaded;
}

// The position must not be in a cached page already; it then lies between prevEnd and nextStart,
// and the range read is at least one row and at most pageRows. Null means that the read did not
// reach the position.
const StoredRow* PagedRecordSet::loadAround(std::int64_t position, std::int64_t pageRows) {
    const auto next = pages_.upper_bound(position);
    const std::int64_t prevEnd = next == pages_.begin() ? 0 : std::prev(next)->second.end();
    const std::int64_t nextStart =
        next != pages_.end() ? next->second.start : (countExact_ ? knownRows_ : kUnbounded);

    // The new page fills the gap between cached neighbours; it grows from a neighbour when the
    // position is close to one, so scrolling reads contiguous pages without overlap.
    std::int64_t start = 0;
    std::int64_t end = 0;
    // With pages of 200 and rows 0 to 199 cached, position 250 reads 200 to 399. With the next
    // page at 1000, position 850 reads 800 to 999. Far from both, position 10000 reads 9900 to
    // 10099, centred on it.
    if (position - prevEnd < pageRows) {
        start = prevEnd;
        end = std::min(start + pageRows, nextStart);
    } else if (nextStart - position <= pageRows) {
        end = nextStart;
        start = std::max(end - pageRows, prevEnd);
    } else {
        start = position - pageRows / 2;
        end = std::min(start + pageRows, nextStart);
    }
    const int limit = static_cast<int>(end - start);

    // Nearest known key before the page (reading forwards) and after it (reading backwards).
    std::int64_t forwardFrom = -1;
    const RowKey* forwardKey = nullptr;
    std::int64_t backwardFrom = countExact_ ? knownRows_ : kUnbounded;
    const RowKey* backwardKey = nullptr;
    if (hasIdentity_) {
        auto a = anchors_.lower_bound(start);
        if (a != anchors_.begin()) {
            const auto before = std::prev(a);
            forwardFrom = before->first;
            forwardKey = &before->second;
        }
        if (next != pages_.begin()) {
            const Page& prev = std::prev(next)->second;
            // Thinning may have removed the anchor for the neighbour's last row, so the cached
            // page itself is consulted as well and used when it is closer.
            if (!prev.rows.empty() && prev.end() - 1 > forwardFrom && prev.end() - 1 < start) {
                forwardFrom = prev.end() - 1;
                forwardKey = &prev.rows.back().key;
            }
        }
        auto b = anchors_.lower_bound(end);
        if (b != anchors_.end() && b->first < backwardFrom) {
            backwardFrom = b->first;
            backwardKey = &b->second;
        }
        if (next != pages_.end() && !next->second.rows.empty() && next->second.start < backwardFrom) {
            backwardFrom = next->second.start;
            backwardKey = &next->second.rows.front().key;
        }
    }

    Page page;
    // These are the rows the backend must step over to reach the page, and the direction with
    // fewer wins. Of exactly 10000 rows with 0 to 199 cached, position 9950 wants 9800 to 9999:
    // forward skips 9600 rows after row 199, backward skips none from the end.
    const std::int64_t forwardSkip = start - forwardFrom - 1;
    const bool backward =
        hasIdentity_ && canReadBackward() && backwardFrom != kUnbounded && backwardFrom - end < forwardSkip;
    if (backward) {
        page.rows = readBackward(backwardKey, backwardFrom - end, limit);
        // The backward hook returns descending rows while pages are stored ascending. If it
        // returned too few, the missing ones are at the front, so the start is worked out from the
        // end.
        std::reverse(page.rows.begin(), page.rows.end());
        page.start = end - static_cast<std::int64_t>(page.rows.size());
    } else {
        page.rows = readForward(forwardKey, forwardSkip, limit);
        page.start = start;
        const auto got = static_cast<std::int64_t>(page.rows.size());
        // Fewer rows than asked for, with nothing known beyond: that is the end of the rows.
        if (got < limit && nextStart == kUnbounded && (got > 0 || forwardSkip == 0) &&
            start + got >= knownRows_) {
            knownRows_ = start + got;
            countExact_ = true;
        }
    }
    if (page.rows.empty()) return nullptr;
    page.lastUse = ++useClock_;
    const std::int64_t pageStart = page.start;
    insertPage(std::move(page));
    evict(position);
    // The page is looked up again because it was moved into the map; the pointer returned must
    // lead to the cached copy.
    const Page& loaded = pages_.at(pageStart);
    if (position < loaded.start || position >= loaded.end()) return nullptr;
    return &loaded.rows[static_cast<std::size_t>(position - loaded.start)];
}

// The page must hold at least one row, since its first and last keys become anchors. Anchors
// outlive the page, so a later read can seek back to this region after eviction.
void PagedRecordSet::insertPage(Page page) {
    if (hasIdentity_) {
        anchors_[page.start] = page.rows.front().key;
        anchors_[page.end() - 1] = page.rows.back().key;
        if (static_cast<int>(anchors_.size()) > limits_.maxAnchors) {
            // Thin out evenly, so every region keeps some way in.
            bool keep = true;
            // Every second anchor goes, starting with the second one: 4097 anchors become 2049.
            for (auto it = anchors_.begin(); it != anchors_.end(); keep = !keep)
                it = keep ? std::next(it) : anchors_.erase(it);
        }
    }
    knownRows_ = std::max(knownRows_, page.end());
    pages_.emplace(page.start, std::move(page));
}

// Distance is counted in rows from the latest access, and a page holding `near` has distance 0, so
// it outlasts the others. At least one page is kept whatever the limit.
void PagedRecordSet::evict(std::int64_t near) {
    while (static_cast<int>(pages_.size()) > std::max(1, limits_.maxCachedPages)) {
        auto farthest = pages_.end();
        std::int64_t farthestDistance = -1;
        for (auto it = pages_.begin(); it != pages_.end(); ++it) {
            const Page& page = it->second;
            std::int64_t distance = 0;
            if (near < page.start) distance = page.start - near;
            if (near >= page.end()) distance = near - page.end() + 1;
            if (distance > farthestDistance) {
                farthestDistance = distance;
                farthest = it;
            }
        }
        pages_.erase(farthest);
    }
}

// Drops what was learnt about where rows lie. The known count, the edits and the pending rows are
// left for the caller to deal with.
void PagedRecordSet::forget() {
    pages_.clear();
    anchors_.clear();
}

const std::vector<Value>& PagedRecordSet::row(std::int64_t position) {
    // With 500 known rows and two pending, positions 500 and 501 are the pending ones. Later
    // positions fall through to storedRow, which may find more stored rows there.
    if (position >= knownRows_ && position - knownRows_ < static_cast<std::int64_t>(pending_.size()))
        return pending_[static_cast<std::size_t>(position - knownRows_)].values;
    if (const auto edit = edits_.find(position); edit != edits_.end()) return edit->second.current;
    return storedRow(position).values;
}

const Value& PagedRecordSet::originalValue(std::int64_t position, int column) {
    // The edit keeps its own copy of the values as read, so this works after the page is evicted.
    // A pending row has no earlier value, so what was typed is returned.
    if (const auto edit = edits_.find(position); edit != edits_.end())
        return edit->second.original.at(static_cast<std::size_t>(column));
    return row(position).at(static_cast<std::size_t>(column));
}

std::int64_t PagedRecordSet::currentRecord() const {
    if (currentPosition_ < 0) return -1;
    // A pending row is held by index so that it stays the same row while more stored rows become
    // known: index 1 is position 501 with 500 known rows and 701 with 700.
    return currentIsPending_ ? knownRows_ + currentPosition_ : currentPosition_;
}

void PagedRecordSet::moveTo(std::int64_t position) {
    if (position < 0) {
        currentPosition_ = -1;
        currentIsPending_ = false;
        return;
    }
    if (position >= knownRows_) {
        if (position - knownRows_ < static_cast<std::int64_t>(pending_.size())) {
            currentPosition_ = position - knownRows_;
            currentIsPending_ = true;
            return;
        }
        throw noSuchRow(position);
    }
    currentPosition_ = position;
    currentIsPending_ = false;
}

void PagedRecordSet::setCurrentRecord(std::int64_t position) {
    position = std::max<std::int64_t>(-1, position);
    // Choosing the record that is already current writes nothing, even if it is edited.
    if (position == currentRecord()) return;
    const auto pendingCount = static_cast<std::int64_t>(pending_.size());
    if (position >= knownRows_ + pendingCount) throw noSuchRow(position);
    if (!currentRecordEdited()) {
        moveTo(position);
        return;
    }
    // A pending target is held by its index among the pending rows, which survives the insert of
    // the one left; a stored target keeps its position.
    std::optional<std::int64_t> pendingTarget;
    if (position >= knownRows_ && position - knownRows_ < pendingCount) {
        pendingTarget = position - knownRows_;
        // Leaving pending row 0 for pending row 2 inserts row 0 and removes it from the list, so
        // the target becomes index 1.
        if (currentIsPending_ && *pendingTarget > currentPosition_) --*pendingTarget;
    }
    // If the write throws, the move does not happen and the edited row stays current.
    Update();
    moveTo(pendingTarget ? knownRows_ + *pendingTarget : position);
}

bool PagedRecordSet::currentRecordEdited() const {
    if (currentPosition_ < 0) return false;
    if (currentIsPending_) {
        const auto& edited = pending_.at(static_cast<std::size_t>(currentPosition_)).edited;
        return std::find(edited.begin(), edited.end(), true) != edited.end();
    }
    // An entry in edits_ is made only while a field is being set, so its presence is enough.
    return edits_.count(currentPosition_) > 0;
}

std::optional<std::int64_t> PagedRecordSet::currentStored() const {
    if (currentPosition_ < 0 || currentIsPending_) return std::nullopt;
    return currentPosition_;
}

void PagedRecordSet::requireWritable() const {
    if (!hasIdentity_) throw failures::component(readOnlyMessage());
}

PagedRecordSet::RowEdit& PagedRecordSet::editFor(std::int64_t position, std::size_t replaced) {
    auto it = edits_.find(position);
    if (it == edits_.end()) {
        const StoredRow& stored = storedRow(position);
        // The key and the original values are copied out of the page, so the edit can be written
        // after the page has left the cache. The replaced column is left Null until takeField
        // fills it.
        RowEdit edit{stored.key, stored.values, {}, std::vector<bool>(fields_.size(), false)};
        // The column about to be replaced is not copied first.
        edit.current.reserve(stored.values.size());
        for (std::size_t i = 0; i < stored.values.size(); ++i)
            edit.current.push_back(i == replaced ? Value(Null{}) : stored.values[i]);
        it = edits_.emplace(position, std::move(edit)).first;
    }
    return it->second;
}

void PagedRecordSet::setField(int column, const Value& value) {
    takeField(column, Value(value));
}

void PagedRecordSet::takeField(int column, Value&& value) {
    requireWritable();
    if (column < 0 || column >= static_cast<int>(fields_.size()))
        throw failures::component("there is no field " + std::to_string(column + 1) + " in the record set");
    const auto index = static_cast<std::size_t>(column);
    // The checks come before editFor, because creating an entry would by itself mark the row as
    // edited.
    if (currentPosition_ < 0) throw noCurrentRecord();
    if (currentIsPending_) {
        PendingRow& pending = pending_.at(static_cast<std::size_t>(currentPosition_));
        pending.values[index] = std::move(value);
        pending.edited[index] = true;
        return;
    }
    RowEdit& edit = editFor(currentPosition_, index);
    edit.current[index] = std::move(value);
    edit.edited[index] = true;
}

bool PagedRecordSet::isEdited(std::int64_t position, int column) const {
    if (column < 0 || column >= static_cast<int>(fields_.size())) return false;
    const auto index = static_cast<std::size_t>(column);
    if (position >= knownRows_ && position - knownRows_ < static_cast<std::int64_t>(pending_.size()))
        return pending_[static_cast<std::size_t>(position - knownRows_)].edited[index];
    const auto edit = edits_.find(position);
    return edit != edits_.end() && edit->second.edited[index];
}

void PagedRecordSet::setPendingNewRows(int count) {
    count = std::max(0, count);
    const PendingRow blank{std::vector<Value>(fields_.size(), Null{}),
                           std::vector<bool>(fields_.size(), false)};
    // Growing adds blank rows at the end, and shrinking cuts from the end along with anything
    // typed there. Going from 3 rows to 1 with index 2 current leaves no current record.
    pending_.resize(static_cast<std::size_t>(count), blank);
    if (currentIsPending_ && currentPosition_ >= count) moveTo(-1);
}

void PagedRecordSet::Update() {
    requireWritable();
    if (currentPosition_ < 0) throw noCurrentRecord();
    if (currentIsPending_) {
        const auto index = static_cast<std::size_t>(currentPosition_);
        const PendingRow& pending = pending_.at(index);
        std::vector<std::pair<int, Value>> values;
        // Only the edited fields are passed on, so the remaining ones get their defaults instead
        // of an explicit null.
        for (std::size_t i = 0; i < fields_.size(); ++i)
            if (pending.edited[i]) values.emplace_back(static_cast<int>(i), pending.values[i]);
        insertRow(values);
        // Taken before the lists change, so the user stays at the same position. With exactly 500
        // known rows and pending row 0 current, position 500 becomes a stored one as the count
        // rises to 501. With an inexact count it is the next pending row, or 499 if none is left.
        const std::int64_t shown = currentRecord();
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(index));
        // Where the new row lands among the stored rows depends on its key: read again.
        forget();
        if (countExact_) ++knownRows_;
        const std::int64_t last = knownRows_ + static_cast<std::int64_t>(pending_.size()) - 1;
        moveTo(std::min(shown, last));
        return;
    }
    const auto found = edits_.find(currentPosition_);
    if (found == edits_.end()) return;  // nothing edited: nothing to write
    RowEdit& edit = found->second;
    std::vector<FieldChange> changes;
    for (std::size_t i = 0; i < fields_.size(); ++i)
        if (edit.edited[i]) changes.push_back({static_cast<int>(i), edit.original[i], edit.current[i]});
    // The changes refer to values inside `edit`, so nothing may be moved out of it before this
    // returns. If it throws, the edit is still there and can be written again.
    const RowKey newKey = updateRow(edit.key, changes, edit.original);
    // A new key can put the row elsewhere in the order, which makes cached positions unreliable.
    // With the same key the cached row just takes over the written values; if its page was
    // evicted, the next read fetches them.
    if (newKey != edit.key) {
        forget();
    } else {
        auto it = pages_.upper_bound(currentPosition_);
        if (it != pages_.begin()) {
            Page& page = std::prev(it)->second;
            if (currentPosition_ < page.end())
                page.rows[static_cast<std::size_t>(currentPosition_ - page.start)].values =
                    std::move(edit.current);
        }
    }
    edits_.erase(found);
}

void PagedRecordSet::Delete() {
    requireWritable();
    if (currentPosition_ < 0) throw noCurrentRecord();
    if (currentIsPending_) {
        // A new row that was never written just goes away.
        pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(currentPosition_));
        moveTo(-1);
        return;
    }
    const std::int64_t position = currentPosition_;
    // The row is identified by the values it was read with, not the edited ones, because deleteRow
    // compares them with what is stored. They are copies, independent of the cache and the edit.
    RowKey key;
    std::vector<Value> original;
    if (const auto edit = edits_.find(position); edit != edits_.end()) {
        key = edit->second.key;
        original = edit->second.original;
    } else {
        const StoredRow& stored = storedRow(position);
        key = stored.key;
        original = stored.values;
    }
    deleteRow(key, original);
    afterOwnDelete(position);
}

void PagedRecordSet::adoptFields(std::vector<Field> fields) {
    for (PendingRow& row : pending_) {
        PendingRow moved{std::vector<Value>(fields.size(), Null{}), std::vector<bool>(fields.size(), false)};
        // Columns are matched by name. Going from (id, name) to (name, age), the typed name moves
        // to index 0 and age starts as an unedited Null. fields_ is replaced last because the loop
        // needs the old names.
        for (std::size_t to = 0; to < fields.size(); ++to)
            for (std::size_t from = 0; from < fields_.size(); ++from)
                if (fields_[from].name == fields[to].name) {
                    moved.values[to] = std::move(row.values[from]);
                    moved.edited[to] = row.edited[from];
                    break;
                }
        row = std::move(moved);
    }
    fields_ = std::move(fields);
}

void PagedRecordSet::afterOwnDelete(std::int64_t position) {
    // Everything after the deleted row moves up by one position.
    std::map<std::int64_t, Page> pages;
    for (auto& [start, page] : pages_) {
        if (position >= page.start && position < page.end())
            page.rows.erase(page.rows.begin() + static_cast<std::ptrdiff_t>(position - page.start));
        else if (page.start > position)
            --page.start;
        if (!page.rows.empty()) pages.emplace(page.start, std::move(page));
    }
    pages_ = std::move(pages);
    std::map<std::int64_t, RowKey> anchors;
    for (auto& [at, key] : anchors_)
        if (at != position) anchors.emplace(at > position ? at - 1 : at, std::move(key));
    anchors_ = std::move(anchors);
    std::map<std::int64_t, RowEdit> edits;
    for (auto& [at, edit] : edits_)
        if (at != position) edits.emplace(at > position ? at - 1 : at, std::move(edit));
    edits_ = std::move(edits);
    if (knownRows_ > 0) --knownRows_;
    // Otherwise the position stays and now names the row that followed. After the last row is
    // deleted the new last one becomes current, or none when no rows are left.
    if (position >= knownRows_) moveTo(knownRows_ - 1);
}

void PagedRecordSet::Refresh() {
    const bool wasExact = countExact_;
    const std::optional<std::int64_t> current = currentStored();
    // The order matters: backend state is dropped and the fields are settled before start() reads,
    // so the new rows match the new fields. Unwritten edits of stored rows are discarded.
    resetReads();
    if (auto fields = rereadFields()) adoptFields(std::move(*fields));
    forget();
    // What was typed into pending new rows is not in the table yet, so re-reading keeps it.
    edits_.clear();
    knownRows_ = 0;
    countExact_ = false;
    start();
    // Keep the user's place: the count the grid already showed, and the rows around the current one.
    if (wasExact && !countExact_) countRows();
    if (current) {
        if (*current < knownRows_ || !countExact_) {
            try {
                storedRow(*current);
            } catch (const Failure&) {
                // The table shrank below the current record.
            }
        }
        currentIsPending_ = false;
        // If the current record was 900 and only 700 rows remain, it becomes 699; with no rows it
        // becomes -1. A current pending row skips this block, since its index is still valid.
        currentPosition_ = std::min(*current, knownRows_ - 1);
    }
}

}  // namespace dbclient
