// The paged core over a backend that keeps its rows in a vector and records what each read cost,
// so the paging rules (no scan before the last row, bounded cache, count only when asked) show.
#include <gtest/gtest.h>

#include <random>

#include "dbclient/paged_record_set.h"
#include "failure/failure.h"

namespace {

using dbclient::FieldChange;
using dbclient::RowKey;
using dbclient::StoredRow;
using dbclient::Value;

// Runs PagedRecordSet over an in-memory table whose ids follow i * 3 + 7, so the id expected at a
// position can be computed. make builds the set and then calls start, since virtual calls made in
// the base constructor would not reach this class's reads. From there the base turns positions
// into readForward and readBackward calls, each with an optional key to seek from and a number of
// rows to skip. The tests use the public interface and then look at the counters, which tell a
// seek from a scan. The editing tests take deletes, edits and pending rows along the same path.
class VectorRecordSet : public dbclient::PagedRecordSet {
  public:
    // With the default limits a page is 50 rows, at most 8 pages (400 rows) stay cached and at
    // most 64 anchors are kept; the scrolling test checks these bounds.
    static std::shared_ptr<VectorRecordSet> make(std::int64_t rows, bool identity = true,
                                                 dbclient::PagingLimits limits = {50, 8, 64}) {
        std::shared_ptr<VectorRecordSet> set(new VectorRecordSet(rows, identity, limits));
        set->start();
        return set;
    }

    std::vector<std::int64_t> ids;  // ascending identities; the "table"
    std::int64_t rowsSkipped = 0;   // every row a read stepped over without returning it
    int counts = 0;
    int reads = 0;

    std::shared_ptr<dbclient::DbDatabase> database() const override { return nullptr; }

  protected:
    // upper_bound starts strictly after the key, so the key's own row is not returned again, and a
    // key whose row is gone still marks a place. With ids 7, 10, 13, 16, key 10 and skip 1,
    // reading begins at 16.
    std::vector<StoredRow> readForward(const RowKey* after, std::int64_t skip, int limit) override {
        ++reads;
        rowsSkipped += skip;
        auto it = after ? std::upper_bound(ids.begin(), ids.end(), std::get<std::int64_t>(after->at(0)))
                        : ids.begin();
        std::vector<StoredRow> rows;
        // The clamp keeps the iterator within the vector when the skip reaches past the end.
        it += std::min<std::int64_t>(skip, ids.end() - it);
        for (; it != ids.end() && static_cast<int>(rows.size()) < limit; ++it) rows.push_back(rowOf(*it));
        return rows;
    }
    // Returns the rows nearest the key first, so in descending order. The key's own row is left
    // out: with ids 7, 10, 13 and key 13 the result is 10, then 7. Without a key it starts at the
    // last row.
    std::vector<StoredRow> readBackward(const RowKey* before, std::int64_t skip, int limit) override {
        ++reads;
        rowsSkipped += skip;
        auto end = before ? std::lower_bound(ids.begin(), ids.end(), std::get<std::int64_t>(before->at(0)))
                          : ids.end();
        end -= std::min<std::int64_t>(skip, end - ids.begin());
        std::vector<StoredRow> rows;
        for (; end != ids.begin() && static_cast<int>(rows.size()) < limit;) rows.push_back(rowOf(*--end));
        return rows;
    }
    std::int64_t countAll() override {
        ++counts;
        return static_cast<std::int64_t>(ids.size());
    }
    // The table stays as it is, so a new value seen after an update comes from the record set's
    // own copy.
    RowKey updateRow(const RowKey& key, const std::vector<FieldChange>&, const std::vector<Value>&) override {
        return key;
    }
    void deleteRow(const RowKey& key, const std::vector<Value>&) override {
        const auto it = std::lower_bound(ids.begin(), ids.end(), std::get<std::int64_t>(key.at(0)));
        // lower_bound stops at the next larger id when the wanted one is missing, so the id must
        // be compared before the erase.
        if (it == ids.end() || *it != std::get<std::int64_t>(key.at(0))) throw failures::component("gone");
        ids.erase(it);
    }
    // Ignores the given values and needs a table with at least one row; last id plus one keeps ids
    // ascending, which the binary searches rely on.
    void insertRow(const std::vector<std::pair<int, Value>>&) override { ids.push_back(ids.back() + 1); }

  private:
    VectorRecordSet(std::int64_t rows, bool identity, dbclient::PagingLimits limits)
        : PagedRecordSet({{"id", "integer"}}, identity, limits) {
        // Gaps in the identities, as deletes leave them.
        for (std::int64_t i = 0; i < rows; ++i) ids.push_back(i * 3 + 7);
    }
    // The same id serves as the row's key and as its only cell.
    static StoredRow rowOf(std::int64_t id) { return {{Value{id}}, {Value{id}}}; }
};

std::int64_t idAt(dbclient::RecordSet& set, std::int64_t position) {
    return std::get<std::int64_t>(set.row(position).at(0));
}

// A full first page cannot tell whether more rows follow, so 50 rows are known but the count is
// not exact. One read in total means both cells came from the page that start fetched.
TEST(PagedRecordSetPaging, FirstPageIsReadWithoutCounting) {
    const auto set = VectorRecordSet::make(10'000);
    EXPECT_EQ(set->counts, 0);
    EXPECT_EQ(set->knownRowCount(), 50);
    EXPECT_FALSE(set->rowCountExact());
    EXPECT_EQ(idAt(*set, 0), 7);
    EXPECT_EQ(idAt(*set, 49), 49 * 3 + 7);
    EXPECT_EQ(set->reads, 1);
}

TEST(PagedRecordSetPaging, LastRowAndItsNeighboursCostNoScan) {
    const auto set = VectorRecordSet::make(100'000);
    EXPECT_EQ(set->countRows(), 100'000);
    EXPECT_EQ(idAt(*set, 99'999), 99'999 * 3 + 7);
    // Scrolling up from the end reads backwards from the cached page.
    for (std::int64_t row = 99'999; row > 99'000; --row) ASSERT_EQ(idAt(*set, row), row * 3 + 7);
    // Reaching row 99,999 by position from the top would have added a large skip here; zero means
    // the page was read from the end.
    EXPECT_EQ(set->rowsSkipped, 0);
}

TEST(PagedRecordSetPaging, AFirstReadOfAScreenIsFollowedByWholePagesWithoutGapOrOverlap) {
    const auto set = VectorRecordSet::make(1'000, true, dbclient::PagingLimits::withFirstRead(7));
    EXPECT_EQ(set->knownRowCount(), 7);
    EXPECT_FALSE(set->rowCountExact());
    // fetchMore runs only once the known rows are used up, and its false result ends the loop.
    for (std::int64_t row = 0; row < set->knownRowCount() || set->fetchMore(); ++row)
        ASSERT_EQ(idAt(*set, row), row * 3 + 7);
    EXPECT_EQ(set->knownRowCount(), 1'000);
    EXPECT_EQ(set->rowsSkipped, 0);
    // One short read, then pages of the usual size.
    EXPECT_EQ(set->reads, 1 + (1'000 - 7 + 199) / 200);
}

TEST(PagedRecordSetPaging, ScrollingTopToBottomKeepsTheCacheBoundedAndNeverSkips) {
    const auto set = VectorRecordSet::make(20'000);
    std::size_t most = 0;
    for (std::int64_t row = 0; row < set->knownRowCount() || set->fetchMore(); ++row) {
        ASSERT_EQ(idAt(*set, row), row * 3 + 7);
        most = std::max(most, set->cachedRows());
    }
    // The count became exact by reaching the end, as countAll was never called.
    EXPECT_TRUE(set->rowCountExact());
    EXPECT_EQ(set->knownRowCount(), 20'000);
    EXPECT_EQ(set->counts, 0);
    EXPECT_EQ(set->rowsSkipped, 0);
    EXPECT_LE(most, 8u * 50u);
    EXPECT_LE(set->anchorCount(), 64u);
}

TEST(PagedRecordSetPaging, RandomJumpsMatchTheTableAndSeekFromNearbyKeys) {
    const auto set = VectorRecordSet::make(50'000);
    // Counting first makes positions beyond the first page known, so that the jumps may go there.
    set->countRows();
    std::mt19937 random(42);
    std::uniform_int_distribution<std::int64_t> anywhere(0, 49'999);
    for (int i = 0; i < 300; ++i) {
        const std::int64_t row = anywhere(random);
        ASSERT_EQ(idAt(*set, row), row * 3 + 7) << "row " << row;
        // The rows around a jump come from the same or a neighbouring page.
        const std::int64_t before = set->rowsSkipped;
        if (row > 0) {
            ASSERT_EQ(idAt(*set, row - 1), (row - 1) * 3 + 7);
        }
        if (row < 49'999) {
            ASSERT_EQ(idAt(*set, row + 1), (row + 1) * 3 + 7);
        }
        ASSERT_EQ(set->rowsSkipped, before);
    }
    // A jump costs at most the distance to the nearest known key, never a scan from the start.
    EXPECT_LT(set->rowsSkipped, 300 * 25'000);
}

TEST(PagedRecordSetPaging, WithoutIdentityRowsArePagedByPositionAndWritesFail) {
    const auto set = VectorRecordSet::make(1'000, false);
    EXPECT_TRUE(set->isReadOnly());
    EXPECT_EQ(idAt(*set, 0), 7);
    set->countRows();
    EXPECT_EQ(idAt(*set, 999), 999 * 3 + 7);
    EXPECT_EQ(idAt(*set, 500), 500 * 3 + 7);
    set->setCurrentRecord(3);
    // The unary plus turns each lambda into a plain function pointer, giving the list one element
    // type. setField is refused as well, so no edit can build up that could not be written.
    for (auto write :
         {+[](dbclient::RecordSet& s) { s.Delete(); }, +[](dbclient::RecordSet& s) { s.Update(); },
          +[](dbclient::RecordSet& s) { s.setField(0, Value{std::int64_t{1}}); }}) {
        try {
            write(*set);
            ADD_FAILURE() << "a write to a read-only record set succeeded";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number, 440);
            EXPECT_NE(failure.message.find("read-only"), std::string::npos);
        }
    }
}

TEST(PagedRecordSetEditing, DeleteMovesLaterRowsUpAndKeepsCachedPositionsRight) {
    const auto set = VectorRecordSet::make(1'000);
    set->countRows();
    idAt(*set, 999);  // a cached page at the end, whose positions must shift too
    set->setCurrentRecord(10);
    set->Delete();
    EXPECT_EQ(set->knownRowCount(), 999);
    EXPECT_EQ(set->currentRecord(), 10);
    for (std::int64_t row : {0, 9, 10, 500, 998}) {
        // Positions from 10 on now show the row that was one further down: position 10 holds 11 *
        // 3 + 7 = 40.
        const std::int64_t id = row < 10 ? row * 3 + 7 : (row + 1) * 3 + 7;
        EXPECT_EQ(idAt(*set, row), id) << "row " << row;
    }
    EXPECT_THROW(set->row(999), Failure);
}

TEST(PagedRecordSetEditing, EditBufferOverlaysRowsUntilRefresh) {
    const auto set = VectorRecordSet::make(300);
    set->countRows();
    set->setCurrentRecord(120);
    set->setField(0, Value{std::string("typed")});
    for (std::int64_t row = 299; row >= 0; --row) set->row(row);  // evicting its page keeps the edit
    EXPECT_TRUE(set->isEdited(120, 0));
    EXPECT_TRUE(set->currentRecordEdited());
    EXPECT_FALSE(set->isEdited(5, 0));
    EXPECT_EQ(set->row(120).at(0), Value{std::string("typed")});
    // The typed value hides the stored one in row(), while originalValue still gives 120 * 3 + 7 =
    // 367.
    EXPECT_EQ(set->originalValue(120, 0), Value{std::int64_t{120 * 3 + 7}});
    set->Refresh();
    EXPECT_FALSE(set->isEdited(120, 0));
    EXPECT_EQ(idAt(*set, 120), 120 * 3 + 7);
    EXPECT_EQ(set->currentRecord(), 120);

    // Moving off an edited record writes it first.
    set->setField(0, Value{std::string("kept")});
    set->setCurrentRecord(5);
    EXPECT_FALSE(set->isEdited(120, 0));
    EXPECT_FALSE(set->currentRecordEdited());
    EXPECT_EQ(set->row(120).at(0), Value{std::string("kept")});
    EXPECT_EQ(set->currentRecord(), 5);
}

// With 20 stored rows the two pending ones sit at positions 20 and 21. Updating position 21 turns
// one into a stored row, leaving 21 stored and 1 pending, so 21 is the last valid position and 22
// throws.
TEST(PagedRecordSetEditing, PendingRowsFollowTheStoredRows) {
    const auto set = VectorRecordSet::make(20);  // fewer than a page: the count is exact at once
    ASSERT_TRUE(set->rowCountExact());
    set->setPendingNewRows(2);
    EXPECT_EQ(set->pendingNewRows(), 2);
    EXPECT_TRUE(dbclient::isNull(set->row(21).at(0)));
    set->setCurrentRecord(21);
    set->setField(0, Value{std::int64_t{5}});
    EXPECT_TRUE(set->isEdited(21, 0));
    EXPECT_FALSE(set->isEdited(20, 0));
    set->Update();
    EXPECT_EQ(set->pendingNewRows(), 1);
    EXPECT_EQ(set->knownRowCount(), 21);
    EXPECT_EQ(set->ids.size(), 21u);
    EXPECT_THROW(set->setCurrentRecord(22), Failure);
}

}  // namespace
