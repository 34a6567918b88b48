// Sorting and filtering the open table on each backend: the database orders and picks the rows,
// every value of a filter stays a bound value, and the editing rules write the right row.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "dbclient/threaded/threaded_database.h"
#include "grid/data_control.h"
#include "grid/filter_header.h"
#include "grid/filter_text.h"
#include "grid/record_set_model.h"
#include "grid/row_view_control.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "state/shared_state.h"
#include "tabledata/export_command.h"
#include "tabledata/row_commands.h"
#include "tests/support/signed_in_window.h"
#include "tests/tabledata/cancel_when_shown.h"
#include "tests/tabledata/edit_backends.h"
#include "tests/tabledata/sample_rows.h"
#include "waiting/event_loop_waiter.h"

namespace {

using edittest::Kind;
using platform::ScriptedDialogs;

constexpr int kRows = 450;  // more than two of the record set's pages
// Zero-based column positions in the sample table, with id at 0, g at 1 and s at 2. The same
// numbers serve as header sections, model columns, filter and sort columns and indexes into a
// record set row, so a change in the table's column order must be followed here.
constexpr int kG = 1;
constexpr int kS = 2;

using Row = edittest::SampleRow;
using edittest::containsIgnoringAsciiCase;

// Each test runs once per backend kind, on a table freshly filled with the same sample rows and
// opened in a signed-in window. The tests compare three views of those rows: what the grid's
// record set returns, what the backend itself answers to a count, and what is worked out in memory
// from `rows`.
class GridRows : public ::testing::TestWithParam<Kind>, public testsupport::SignedInWindow {
  protected:
    // The order matters: the table is filled before the window shows, and the file chooser and the
    // current database are in place before the window can ask for either. The body ends with table
    // w open in the grid, which the tests take for granted.
    GridRows() : backend(edittest::makeBackend(GetParam())), rows(edittest::sampleRows(kRows)) {
        edittest::createSampleTable(*backend, GetParam(), rows);
        // Stands in for the file dialog. The title is recorded even when no answer is queued; in
        // that case a default ExportFile is returned. Otherwise the front of `files` is used up,
        // so two exports in one test need two entries, in the order of the triggers.
        tabledata::installExportFileChooser([this](QWidget&, const QString& title, const QString&) {
            fileTitles.push_back(title);
            if (files.empty()) return tabledata::ExportFile{};
            const tabledata::ExportFile file = files.front();
            files.erase(files.begin());
            return file;
        });
        Module1::CurrentDatabase = backend->open();
        show("");
        typeWithoutNode(backend->name("w"));
        // The streamed `front()` looks risky on an empty list, but gtest evaluates what is
        // streamed only when the check fails, and then there is a message to show. The same form
        // recurs throughout the tests.
        EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    }
    // The window is closed here because the members, the backend among them, are destroyed before
    // the base class is. The chooser holds `this`, so it is taken out too, before the fixture it
    // points to is gone.
    ~GridRows() override {
        close();
        tabledata::installExportFileChooser(nullptr);
    }

    RowViewControl& rowView() { return *tabledata::rowViewOf(*window); }
    // Looked up again at each call, so a test that changes the view or opens another table gets
    // the record set bound at that moment. Don't keep the reference across such a change.
    dbclient::RecordSet& records() { return *window->VEXDC1->BoundRecordSet(); }
    QHeaderView& header() { return *window->DBGrid1->horizontalHeader(); }
    // Asks the backend directly rather than the grid, so it tells what was really written. The
    // count comes back as text, hence the comparisons with "1" or "0". The condition is pasted
    // into the statement as it stands, so callers must quote their own literals.
    std::string stored(const std::string& where) const {
        return backend->scalar("SELECT count(*) FROM " + backend->name("w") + " WHERE " + where);
    }
    // Clicks the middle of the section, away from the edges, where Qt would take the press for a
    // column resize. Events are processed before returning so that work queued by the click has
    // run when the caller looks at the result.
    void clickHeader(int column) {
        QTest::mouseClick(header().viewport(), Qt::LeftButton, {},
                          QPoint(header().sectionViewportPosition(column) + header().sectionSize(column) / 2,
                                 header().height() / 2));
        QCoreApplication::processEvents();
    }

    // The ids of every row of the bound record set, read from the last row back to the first, so
    // the pages are found by key from both ends.
    std::vector<int> shownIds() {
        const std::int64_t count = records().countRows();
        std::vector<int> ids(static_cast<std::size_t>(count));
        // The index is signed so that the loop can end by passing below zero; an empty record set
        // gives an empty list. `std::get` throws if column 0 does not hold a 64-bit integer, so
        // the first column shown must be the id.
        for (std::int64_t i = count - 1; i >= 0; --i)
            ids[static_cast<std::size_t>(i)] =
                static_cast<int>(std::get<std::int64_t>(records().row(i).at(0)));
        // And once more from the front, through pages the cache may have let go of.
        for (std::int64_t i = 0; i < count; i += 37)
            EXPECT_EQ(std::get<std::int64_t>(records().row(i).at(0)), ids[static_cast<std::size_t>(i)]);
        return ids;
    }

    // The ids in the order of g (NULLs where the backend puts them), ties broken by id.
    std::vector<int> idsByG(bool descending, const std::function<bool(const Row&)>& keep = {}) const {
        return edittest::idsByG(rows, GetParam(), descending, keep);
    }
    int separatorQuestions() const {
        // `rfind` with start position 0 can match only at the beginning, so this counts the boxes
        // whose prompt starts with "Separator", not those that merely contain the word.
        return static_cast<int>(std::count_if(
            dialogs->shown().begin(), dialogs->shown().end(),
            [](const ScriptedDialogs::Shown& box) { return box.prompt.rfind("Separator", 0) == 0; }));
    }
    // Keeps the order of `rows`, which the tests take as the table's own order. It therefore suits
    // an unsorted grid; for a sorted one use `idsByG`, whose order also depends on where the
    // backend puts NULLs.
    std::vector<int> idsWhere(const std::function<bool(const Row&)>& keep) const {
        std::vector<int> ids;
        for (const Row& row : rows)
            if (keep(row)) ids.push_back(row.id);
        return ids;
    }

    // Owned by the fixture, so it outlives the window, which the destructor's body closes first.
    // The cancel test hands a raw pointer to it to the threaded connection.
    std::unique_ptr<edittest::EditBackend> backend;
    const std::vector<Row> rows;
    std::vector<tabledata::ExportFile> files;  // the file dialog's answers, in turn
    std::vector<QString> fileTitles;           // the titles it was shown with
};

// Three clicks on one header make a full cycle: ascending, descending, then no sort. The indicator
// is checked beside the rows, since either could change without the other.
TEST_P(GridRows, AHeaderClickSortsUpThenDownThenBackToTheTablesOrder) {
    std::vector<int> byId(kRows);
    // Position 0 holds id 1 and position 449 holds id 450. Many later tests lean on this offset of
    // one when they turn a row of the unsorted grid into an id.
    for (int i = 0; i < kRows; ++i) byId[static_cast<std::size_t>(i)] = i + 1;
    ASSERT_EQ(shownIds(), byId);
    EXPECT_FALSE(header().isSortIndicatorShown());

    clickHeader(kG);
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_TRUE(header().isSortIndicatorShown());
    EXPECT_EQ(header().sortIndicatorSection(), kG);
    EXPECT_EQ(header().sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(shownIds(), idsByG(false));
    // The grid shows the new order from its first row on.
    EXPECT_EQ(model().index(0, 0).data().toInt(), idsByG(false).front());

    clickHeader(kG);
    EXPECT_EQ(header().sortIndicatorOrder(), Qt::DescendingOrder);
    EXPECT_EQ(shownIds(), idsByG(true));

    clickHeader(kG);
    EXPECT_FALSE(header().isSortIndicatorShown());
    EXPECT_EQ(shownIds(), byId);
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
}

// Each case is parsed as if typed into the filter box, applied alone, and compared with a C++
// predicate over the sample rows. As `setFilters` replaces the earlier filters, no case is
// narrowed by the one before it.
TEST_P(GridRows, FiltersKeepTheRowsTheyNameAndTheirValuesNeverBecomeSql) {
    using Keep = std::function<bool(const Row&)>;
    // Plain text means "contains", ignoring ASCII case; a leading operator, a range or NULL means
    // a comparison. Characters with a meaning in a LIKE pattern must match themselves: taken as a
    // wildcard, `_` in `a_b` would also find axb, and `%` would find every s that is not NULL.
    // Comparisons leave out rows where g is NULL, `<>3` included, and `2..4` takes in both ends.
    const struct {
        int column;
        const char* text;
        Keep keep;
    } cases[] = {
        {kS, "50%", [](const Row& r) { return r.s == "50%"; }},
        {kS, "%", [](const Row& r) { return r.s == "50%"; }},
        {kS, "_", [](const Row& r) { return r.s == "a_b"; }},
        {kS, "a_b", [](const Row& r) { return r.s == "a_b"; }},
        {kS, "!", [](const Row& r) { return r.s == "wow!"; }},
        {kS, "w!", [](const Row& r) { return r.s == "wow!"; }},
        {kS, "\\%", [](const Row&) { return false; }},
        {kS, "'", [](const Row& r) { return r.s == "it's"; }},
        {kS, "\"hi\"", [](const Row& r) { return r.s == "say \"hi\""; }},
        {kS, "ROW4", [](const Row& r) { return containsIgnoringAsciiCase(r.s, "row4"); }},
        {kS, "row upper", [](const Row& r) { return r.s == "ROW Upper"; }},
        {kS, "'; DELETE FROM w; --", [](const Row&) { return false; }},
        {kS, "x' OR '1'='1", [](const Row&) { return false; }},
        {kS, "NULL", [](const Row& r) { return !r.s; }},
        {kS, "NOT NULL", [](const Row& r) { return r.s.has_value(); }},
        {kS, "=axb", [](const Row& r) { return r.s == "axb"; }},
        {kS, "=it's", [](const Row& r) { return r.s == "it's"; }},
        {kG, "=3", [](const Row& r) { return r.g == 3; }},
        {kG, "<>3", [](const Row& r) { return r.g && *r.g != 3; }},
        {kG, "<2", [](const Row& r) { return r.g && *r.g < 2; }},
        {kG, "<=2", [](const Row& r) { return r.g && *r.g <= 2; }},
        {kG, ">5", [](const Row& r) { return r.g && *r.g > 5; }},
        {kG, ">=5", [](const Row& r) { return r.g && *r.g >= 5; }},
        {kG, "2..4", [](const Row& r) { return r.g && *r.g >= 2 && *r.g <= 4; }},
        {kG, "NULL", [](const Row& r) { return !r.g; }},
        {0, "1..20", [](const Row& r) { return r.id <= 20; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto filter = grid::parseFilterText(c.text, c.column);
        // Fatal on purpose, since the next line dereferences the optional. The trace above names
        // the filter text, without which a failure in this loop could not be told from the others.
        ASSERT_TRUE(filter.has_value());
        rowView().setFilters({*filter});
        EXPECT_EQ(shownIds(), idsWhere(c.keep));
    }
    // Two columns together: both must hold.
    rowView().setFilters({*grid::parseFilterText("=3", kG), *grid::parseFilterText("row1", kS)});
    EXPECT_EQ(shownIds(),
              idsWhere([](const Row& r) { return r.g == 3 && containsIgnoringAsciiCase(r.s, "row1"); }));
    // Sorted as well as filtered.
    rowView().setSort(dbclient::ColumnSort{kG, true});
    EXPECT_EQ(shownIds(),
              idsByG(true, [](const Row& r) { return r.g == 3 && containsIgnoringAsciiCase(r.s, "row1"); }));
    // The full 450 rows are still in the table, so the filter text that spells a DELETE was
    // compared as a value and not run.
    EXPECT_EQ(stored("1 = 1"), std::to_string(kRows));
}

// Positions in a sorted and filtered grid differ from the table's, so a write aimed by position
// would hit the wrong row. Each step here picks a position, looks up the id expected there, and
// checks by id in the table. The edits touch s while the filter and sort use g, so the expected
// order stays valid from step to step.
TEST_P(GridRows, UpdateAndDeleteOnASortedFilteredGridWriteTheRowShown) {
    rowView().setFilters({*grid::parseFilterText("<5", kG)});
    rowView().setSort(dbclient::ColumnSort{kG, true});
    const std::vector<int> expected = idsByG(true, [](const Row& r) { return r.g && *r.g < 5; });
    ASSERT_EQ(shownIds(), expected);

    // Row 250 lies on a page read by the key of the rows before it.
    const int target = expected.at(250);
    model().countRows();
    // `reveal` turns a position in the record set into the model row that shows it. The two need
    // not be equal, so the index is built from its result, and the check on `currentRecord` below
    // confirms that the cell is the one at position 250.
    const QModelIndex cell = model().index(model().reveal(250), kS);
    window->DBGrid1->setCurrentIndex(cell);
    ASSERT_EQ(records().currentRecord(), 250);
    ASSERT_TRUE(model().setData(cell, QStringLiteral("changed"), Qt::EditRole));
    QTest::mouseClick(window->CMD_upd, Qt::LeftButton);
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    // Two counts are needed: this one shows that a single row was changed, the next that it was
    // the row with the expected id. Either alone would let a wrong write through.
    EXPECT_EQ(stored("s = 'changed'"), "1");
    EXPECT_EQ(stored("id = " + std::to_string(target) + " AND s = 'changed'"), "1");

    // Moving off an edited row writes it, as on the plain grid.
    const int left = expected.at(2);
    const QModelIndex other = model().index(model().reveal(2), kS);
    window->DBGrid1->setCurrentIndex(other);
    ASSERT_TRUE(model().setData(other, QStringLiteral("left"), Qt::EditRole));
    // This move does two jobs: it leaves position 2, which writes the edit there with no click on
    // a button, and it makes position 3 the current record, which the delete below acts on.
    window->DBGrid1->setCurrentIndex(model().index(model().reveal(3), kS));
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(stored("id = " + std::to_string(left) + " AND s = 'left'"), "1");

    const int removed = expected.at(3);
    ASSERT_EQ(records().currentRecord(), 3);
    QTest::mouseClick(window->CMD_Del, Qt::LeftButton);
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(stored("id = " + std::to_string(removed)), "0");
    // One row fewer than the 450 at the start, so the delete took the one row and no other.
    EXPECT_EQ(stored("1 = 1"), std::to_string(kRows - 1));
}

// Sorting would reread the rows while a new one is still unsaved, so the click has to be turned
// down with one message. The test then checks that nothing moved: no indicator, the pending row
// still there, and id 1 still first.
TEST_P(GridRows, ASortRefusedKeepsThePendingRowsAndTheOrder) {
    QTest::mouseClick(window->Cmd_insert, Qt::LeftButton);
    ASSERT_EQ(records().pendingNewRows(), 1);
    clickHeader(kG);
    ASSERT_EQ(dialogs->messages().size(), 1u);
    EXPECT_FALSE(header().isSortIndicatorShown());
    EXPECT_EQ(records().pendingNewRows(), 1);
    EXPECT_EQ(std::get<std::int64_t>(records().row(0).at(0)), 1);
}

// The filter row as the user meets it: Ctrl+Shift+F shows it, a box's text applies on Enter, the
// caption tells how many rows match of how many, Escape empties the box and brings every row back.
TEST_P(GridRows, TheFilterRowFiltersOnEnterAndEscapeClearsIt) {
    // The local variable hides the fixture's `header()` and is already in scope in its own
    // initialiser, hence the `this->`. The cast gives null if the grid has some other kind of
    // header, which the next line catches.
    auto* header = qobject_cast<FilterHeader*>(&this->header());
    ASSERT_NE(header, nullptr);
    // The table's count is known once the last row has been asked for.
    QTest::mouseClick(window->VEXDC1->findChild<QToolButton*>(QStringLiteral("cmdLast")), Qt::LeftButton);
    ASSERT_TRUE(records().rowCountExact());
    EXPECT_FALSE(header->filterRowVisible());

    // Qt gives focus and shortcuts to the active window, so the key press below would depend on
    // chance if it were sent before the window had become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->DBGrid1->setFocus();
    QTest::keyClick(window->DBGrid1, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(header->filterRowVisible());
    QLineEdit* box = header->filterBox(kG);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    // The boxes sit under the captions, inside the header's own height.
    EXPECT_GE(box->geometry().top(), header->height() / 3);
    EXPECT_LE(box->geometry().bottom(), header->height());
    EXPECT_EQ(box->geometry().left(), header->sectionViewportPosition(kG));

    QTest::keyClicks(box, "=3");
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    const std::vector<int> threes = idsWhere([](const Row& r) { return r.g == 3; });
    EXPECT_EQ(shownIds(), threes);
    auto* caption = window->VEXDC1->findChild<QLabel*>(QStringLiteral("lblCaption"));
    ASSERT_NE(caption, nullptr);
    model().countRows();
    window->VEXDC1->setCurrentRow(0);
    // Row 0 of the record set is told to the user as row 1. The first number after it is the count
    // of matching rows, the second the table's 450, which is known because the last row was asked
    // for before the filter was set.
    EXPECT_EQ(caption->text(), QStringLiteral("row 1 of %1, filtered from %2").arg(threes.size()).arg(kRows));

    // Escape works at once, with no Enter after it: the box is emptied, the count is back at 450
    // and the caption drops its second number.
    QTest::keyClick(box, Qt::Key_Escape);
    EXPECT_TRUE(box->text().isEmpty());
    EXPECT_EQ(records().countRows(), kRows);
    EXPECT_FALSE(caption->text().contains(QStringLiteral("filtered")));

    // Hidden, the row filters nothing.
    QTest::keyClicks(box, "=3");
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(records().countRows(), static_cast<std::int64_t>(threes.size()));
    // The same shortcut now hides the row, and it is sent to the grid rather than to the box. The
    // box was not emptied first, so the full count shows that hiding alone takes the filter out of
    // force.
    QTest::keyClick(window->DBGrid1, Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(header->filterRowVisible());
    EXPECT_EQ(records().countRows(), kRows);
}

// Copy puts the selected block on the clipboard as spreadsheets read it; paste puts it back as
// edits from the current cell on, written when each row is left, and comes back from the table equal.
TEST_P(GridRows, CopyAndPasteRoundTripThroughTheClipboard) {
    QTableView& grid = *window->DBGrid1;
    // A value with a tab, a line break and quotes, typed as a user would.
    ASSERT_TRUE(model().setData(model().index(9, kS), QStringLiteral("tab\there\n\"line\""), Qt::EditRole));
    // The edit is written before the copy, so row 9, which is id 10, is clean when it is selected
    // and its value is in the table for the comparison at the end.
    QTest::mouseClick(window->CMD_upd, Qt::LeftButton);
    ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();

    // A block of five rows by two columns, from g of row 8 to s of row 12, that is ids 9 to 13.
    grid.selectionModel()->select(QItemSelection(model().index(8, kG), model().index(12, kS)),
                                  QItemSelectionModel::ClearAndSelect);
    window->findChild<QAction*>(QStringLiteral("mnuEditCopy"))->trigger();
    const QMimeData* copied = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // Tabs part the cells and CRLF ends each row, the last one included. A value holding a tab,
    // line break or quote is put in quotes with its own quotes doubled, so `say "hi"` becomes
    // `"say ""hi"""`. Cells without a value, such as g of id 11, come out as nothing between the
    // separators.
    EXPECT_EQ(copied->text(), QStringLiteral("2\t\"say \"\"hi\"\"\"\r\n"
                                             "3\t\"tab\there\n\"\"line\"\"\"\r\n"
                                             "\trow11\r\n"
                                             "5\tROW Upper\r\n"
                                             "6\t\r\n"));
    EXPECT_TRUE(copied->html().contains(QStringLiteral("<td>say &quot;hi&quot;</td>")))
        << copied->html().toStdString();
    EXPECT_TRUE(copied->html().startsWith(QStringLiteral("<table>")));

    // Pasted over rows 20 to 24 and written as each row is left.
    grid.setCurrentIndex(model().index(20, kG));
    window->findChild<QAction*>(QStringLiteral("mnuEditPaste"))->trigger();
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    // The rows above are written as the paste moves on to the next, but the last row pasted into
    // has not been left yet, so it takes this click to write it.
    QTest::mouseClick(window->CMD_upd, Qt::LeftButton);
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(stored("id = 21 AND g = 2 AND s = 'say \"hi\"'"), "1");
    // The empty first cell of the clipboard line has become NULL in g, not zero.
    EXPECT_EQ(stored("id = 23 AND g IS NULL AND s = 'row11'"), "1");
    EXPECT_EQ(stored("id = 24 AND g = 5 AND s = 'ROW Upper'"), "1");
    QTest::mouseClick(window->CMD_Ref, Qt::LeftButton);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Compares source and target rows pairwise, 8 with 20 up to 11 with 23. The pair 9 and 21
        // carries the tab, line break and quotes; the counts above skip id 22, so this loop is
        // what checks that value.
        EXPECT_EQ(records().row(20 + i).at(kG), records().row(8 + i).at(kG));
        EXPECT_EQ(records().row(20 + i).at(kS), records().row(8 + i).at(kS));
    }
    // For the fifth row only g is compared. Its s was copied as an empty cell, and an empty cell
    // on the clipboard cannot tell NULL from an empty text.
    EXPECT_EQ(records().row(24).at(kG), records().row(12).at(kG));
}

// The paste starts in the last column, so x and z would fit and y and w would not. None of the
// four may be stored and the current row must not be marked as edited, which shows that the block
// is checked before its first cell is set.
TEST_P(GridRows, APastePastTheLastColumnIsRefusedWhole) {
    QGuiApplication::clipboard()->setText(QStringLiteral("x\ty\r\nz\tw\r\n"));
    window->DBGrid1->setCurrentIndex(model().index(30, kS));
    window->findChild<QAction*>(QStringLiteral("mnuEditPaste"))->trigger();
    ASSERT_EQ(dialogs->messages().size(), 1u);
    EXPECT_NE(dialogs->messages().front().find("past the last column"), std::string::npos);
    EXPECT_FALSE(records().currentRecordEdited());
    EXPECT_EQ(stored("s IN ('x', 'y', 'z', 'w')"), "0");
}

// RFC 4180 read back by hand, apart from the writer: quoted fields, doubled quotes, CRLF records.
std::vector<std::vector<std::optional<std::string>>> readCsv(const std::string& text) {
    std::vector<std::vector<std::optional<std::string>>> records;
    std::vector<std::optional<std::string>> record;
    std::string field;
    // `quoted` is true between the quotes; `wasQuoted` stays true after the closing quote until
    // the field ends. It is what parts an empty text from no value: `5,,""` reads as 5, nullopt
    // and an empty string.
    bool quoted = false, wasQuoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // The pair has to be looked for before the single quote, or its first half would close
            // the field. With `"say ""hi"""` the two pairs each add one quote, the last quote
            // closes the field, and the result is `say "hi"`.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                field += text[++i];
            else if (c == '"')
                quoted = false;
            else
                field += c;
        } else if (c == '"') {
            quoted = wasQuoted = true;
        } else if (c == ',' || c == '\r') {
            // The comma is fixed, so this reader suits only files exported with that separator. A
            // record ends at the carriage return, which closes its last field too, so a blank line
            // gives one record with one field of no value.
            record.push_back(field.empty() && !wasQuoted ? std::nullopt : std::optional(field));
            field.clear();
            wasQuoted = false;
            if (c == '\r') {
                // Steps over the line feed so that it does not become the start of the next field.
                // EXPECT is used because a fatal gtest check returns without a value, which a
                // function with a return type cannot do.
                EXPECT_EQ(text.at(++i), '\n');
                records.push_back(std::move(record));
                record.clear();
            }
        } else {
            field += c;
        }
    }
    EXPECT_TRUE(record.empty() && field.empty()) << "the last record ends with CRLF";
    return records;
}

// The file holds the grid's rows, sorted and filtered as shown, each value as the table has it.
TEST_P(GridRows, ExportWritesTheShownRowsToCsvAndJsonValueByValue) {
    // Set while the grid is still in the table's order, where row 9 is id 10; after the sort below
    // the same row would be another record. The value holds all that CSV must quote: a line break,
    // quotes and a comma, along with a tab and non-ASCII letters.
    ASSERT_TRUE(model().setData(model().index(9, kS), QString::fromUtf8("tab\there\r\n\"Ünïcødé\" ✓, ok"),
                                Qt::EditRole));
    QTest::mouseClick(window->CMD_upd, Qt::LeftButton);
    rowView().setFilters({*grid::parseFilterText("1..40", 0)});
    rowView().setSort(dbclient::ColumnSort{kG, false});
    const std::vector<int> ids = idsByG(false, [](const Row& r) { return r.id <= 40; });
    ASSERT_EQ(shownIds(), ids);
    QTemporaryDir dir;
    const std::string csv = dir.filePath(QStringLiteral("rows.csv")).toStdString();
    const std::string json = dir.filePath(QStringLiteral("rows.json")).toStdString();
    // Answers for two exports in turn. The second comes with the filter for all files, so JSON has
    // to be recognised by the extension of the name.
    files = {{QString::fromStdString(csv), tabledata::kCsvFiles},
             {QString::fromStdString(json), tabledata::kAllFiles}};
    // One answer serves both exports, as the JSON one asks for no separator; the count of
    // questions below confirms it.
    dialogs->answer(",");
    window->findChild<QAction*>(QStringLiteral("mnuFileExport"))->trigger();
    window->findChild<QAction*>(QStringLiteral("mnuFileExport"))->trigger();
    ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(fileTitles, (std::vector<QString>{QStringLiteral("Export"), QStringLiteral("Export")}));
    EXPECT_EQ(separatorQuestions(), 1) << "the separator is asked for CSV only";

    QFile csvFile(QString::fromStdString(csv));
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    const auto csvRecords = readCsv(csvFile.readAll().toStdString());
    // One record more than there are rows, for the header. From here on, row i of the grid is
    // record i + 1 of the CSV but element i of the JSON array.
    ASSERT_EQ(csvRecords.size(), ids.size() + 1);
    EXPECT_EQ(csvRecords[0], (std::vector<std::optional<std::string>>{"id", "g", "s"}));
    QFile jsonFile(QString::fromStdString(json));
    ASSERT_TRUE(jsonFile.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(jsonFile.readAll(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    const QJsonArray array = document.array();
    ASSERT_EQ(array.size(), static_cast<qsizetype>(ids.size()));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        const auto& values = records().row(static_cast<std::int64_t>(i));
        const QJsonObject object = array[static_cast<qsizetype>(i)].toObject();
        EXPECT_EQ(object.value(QStringLiteral("id")).toInteger(), ids[i]);
        EXPECT_TRUE(object.value(QStringLiteral("id")).isDouble()) << "a number, not a text";
        EXPECT_EQ(csvRecords[i + 1][0], std::to_string(ids[i]));
        for (int column : {kG, kS}) {
            const auto& value = values.at(static_cast<std::size_t>(column));
            const QJsonValue field = object.value(column == kG ? QStringLiteral("g") : QStringLiteral("s"));
            // A NULL must be an empty field without quotes in CSV and a null in JSON. In JSON the
            // member has to be there: a missing one would read as undefined, for which `isNull` is
            // false.
            if (dbclient::isNull(value)) {
                EXPECT_FALSE(csvRecords[i + 1][static_cast<std::size_t>(column)].has_value());
                EXPECT_TRUE(field.isNull());
            } else {
                EXPECT_EQ(csvRecords[i + 1][static_cast<std::size_t>(column)], dbclient::toText(value));
                if (column == kG)
                    EXPECT_EQ(field.toInteger(), std::get<std::int64_t>(value));
                else
                    EXPECT_EQ(field.toString().toStdString(), std::get<std::string>(value));
            }
        }
    }
    // The typed value came through whole, in both files.
    const auto at = std::find(ids.begin(), ids.end(), 10) - ids.begin();
    // Id 10 passes the filter 1..40, so the search above finds it at its sorted place. The literal
    // is compared here by itself because the loop only shows that file and record set agree, not
    // that both hold what was typed.
    EXPECT_EQ(csvRecords[static_cast<std::size_t>(at) + 1][kS],
              std::string("tab\there\r\n\"Ünïcødé\" ✓, ok"));
    EXPECT_EQ(array[at].toObject().value(QStringLiteral("s")).toString(),
              QString::fromUtf8("tab\there\r\n\"Ünïcødé\" ✓, ok"));
}

// The export reads past the grid's pages in pages of its own: each row once, in the order shown.
TEST_P(GridRows, ExportOfMorePagesThanOneHasEveryRowOnceInOrder) {
    struct Case {
        const char* name;
        dbclient::RowView view;
        std::vector<int> ids;
    };
    // Three views for the same statement, each paired with the ids it should give. The views go
    // straight to `exportRows`, so the grid's own view stays as it was opened.
    dbclient::RowView descending;
    descending.sort = dbclient::ColumnSort{kG, true};
    dbclient::RowView filtered;
    filtered.filters = {*grid::parseFilterText("row", kS)};
    filtered.sort = dbclient::ColumnSort{kG, false};
    const std::vector<Case> cases{{"the table's order", {}, idsWhere([](const Row&) { return true; })},
                                  {"sorted down", descending, idsByG(true)},
                                  {"filtered and sorted", filtered, idsByG(false, [](const Row& r) {
                                       return containsIgnoringAsciiCase(r.s, "row");
                                   })}};
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases write to one path, so from the second on the export also has to replace a file
        // that is already there.
        const std::string path = dir.filePath(QStringLiteral("all.csv")).toStdString();
        const std::int64_t written = tabledata::exportRows(Module1::CurrentDatabase, rowView().sql(), c.view,
                                                           path, grid::ExportFormat::Csv, ',');
        // The returned number counts rows and leaves out the header line, which is why the record
        // count below is one higher.
        EXPECT_EQ(written, static_cast<std::int64_t>(c.ids.size()));
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto records = readCsv(file.readAll().toStdString());
        ASSERT_EQ(records.size(), c.ids.size() + 1);
        std::vector<int> ids;
        // Starts at 1 to pass over the header. A missing id becomes 0, which no sample row has, so
        // it shows up as a difference in the lists.
        for (std::size_t i = 1; i < records.size(); ++i)
            ids.push_back(std::stoi(records[i][0].value_or("0")));
        EXPECT_EQ(ids, c.ids);
    }
}

// Numbers, truth values, bytes and text with the characters a bulk read escapes come out of the
// export as the record set shows them, in the table's order and sorted.
TEST_P(GridRows, ExportWritesEachKindOfValueAsTheRecordSetShowsIt) {
    const Kind kind = GetParam();
    const std::string v = backend->name("v");
    // The table is made by hand here, so the type names follow the backend: Postgres and MariaDB
    // have their own words for a double, and only Postgres calls its byte column bytea.
    const std::string real = kind == Kind::Postgres  ? "double precision"
                             : kind == Kind::MariaDb ? "double"
                                                     : "real";
    const std::string bytes = kind == Kind::Postgres ? "bytea" : "blob";
    backend->exec("CREATE TABLE " + v + " (id integer PRIMARY KEY, f " + real + ", b boolean, y " + bytes +
                  ", s varchar(100))");
    // Builds an SQL string literal. A single quote is doubled on every backend, a backslash only
    // for MariaDB, where it starts an escape inside a literal; undoubled there, `back\slash` would
    // lose its backslash.
    const auto text = [&](std::string s) {
        std::string quoted = "'";
        for (const char c : s) {
            if (c == '\'') quoted += '\'';
            if (c == '\\' && kind == Kind::MariaDb) quoted += '\\';
            quoted += c;
        }
        return quoted + "'";
    };
    // The same bytes in each backend's spelling: for the digits 5c4e Postgres gets
    // `'\x5c4e'::bytea`, the others `X'5c4e'`.
    const auto hex = [&](const std::string& digits) {
        return kind == Kind::Postgres ? "'\\x" + digits + "'::bytea" : "X'" + digits + "'";
    };
    // Values chosen to be easily spoilt on the way: bytes with a zero, a line feed and a tab, very
    // small and very large numbers, line breaks in text, and the text `\N`, which is what Postgres
    // writes for NULL in its COPY text format and must still come out as two characters.
    backend->exec("INSERT INTO " + v + " (id, f, b, y, s) VALUES (1, 0.1, TRUE, " + hex("00ff0a09") + ", " +
                  text("tab\there") + "), (2, 1e-05, FALSE, " + hex("5c4e") + ", " + text("line\nbreak\r") +
                  "), (3, 1e20, NULL, NULL, " + text("back\\slash \\N") + "), (4, -2.5, TRUE, " + hex("") +
                  ", " + text("\\N") + "), (5, NULL, FALSE, " + hex("41") + ", " + text("Ünïcødé ✓") +
                  "), (6, 123456789.125, TRUE, " + hex("0d0a") + ", NULL)");
    // A new Postgres table gives other roles no rights on it, so the role that reads it needs the
    // grant.
    if (kind == Kind::Postgres) backend->exec("GRANT ALL ON " + v + " TO kolva");
    dbclient::RowView sorted;
    // Column 1 is f in this table, not g. Row 5 has a NULL there, so the sort also covers the
    // place each backend gives to NULLs.
    sorted.sort = dbclient::ColumnSort{1, true};
    QTemporaryDir dir;
    for (const dbclient::RowView& view : {dbclient::RowView{}, sorted}) {
        SCOPED_TRACE(view.sort ? "sorted" : "the table's order");
        const std::string path = dir.filePath(QStringLiteral("v.csv")).toStdString();
        const std::string sql = "SELECT * FROM " + v;
        EXPECT_EQ(
            tabledata::exportRows(Module1::CurrentDatabase, sql, view, path, grid::ExportFormat::Csv, ','),
            6);
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto records = readCsv(file.readAll().toStdString());
        ASSERT_EQ(records.size(), 7u);
        // The expected values are read with the same statement and view, so the test needs no list
        // of how each backend shows a number or orders NULLs; it demands that the two ways of
        // reading agree. The local `records` hides the fixture's method of that name.
        const auto shown = Module1::CurrentDatabase->OpenRecordSet(sql, 0, view);
        for (std::int64_t i = 0; i < 6; ++i) {
            const auto& values = shown->row(i);
            for (std::size_t c = 0; c < values.size(); ++c) {
                SCOPED_TRACE("row " + std::to_string(i) + " column " + std::to_string(c));
                const std::string expected = dbclient::toText(values[c]);
                // An empty text is expected as a field without quotes, so this check makes no
                // difference between NULL and a value whose text is empty.
                EXPECT_EQ(records[static_cast<std::size_t>(i) + 1].at(c),
                          expected.empty() ? std::nullopt : std::optional(expected));
            }
        }
    }
}

// A separator that would break the file is refused before anything is written.
TEST_P(GridRows, AnExportSeparatorIsOneCharacterOfAsciiOrTab) {
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("rows.csv"));
    // TAB is a word the prompt accepts for the tab character. Refused are é, which is one
    // character but two bytes in UTF-8, two characters at once, and the quote and the line feed,
    // which already have a meaning in the file.
    const struct {
        const char* answer;
        const char* written;  // what separates the header's names; null when refused
    } cases[] = {{";", "id;g;s"}, {"TAB", "id\tg\ts"}, {"\xc3\xa9", nullptr},
                 {";;", nullptr}, {"\"", nullptr},     {"\n", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // The file and the messages of the case before are cleared, so that the checks on a
        // missing file and on a single message speak for this case alone.
        QFile::remove(csv);
        dialogs->clear();
        files = {{csv, tabledata::kCsvFiles}};
        dialogs->answer(c.answer);
        window->findChild<QAction*>(QStringLiteral("mnuFileExport"))->trigger();
        if (!c.written) {
            ASSERT_EQ(dialogs->messages().size(), 1u);
            EXPECT_NE(dialogs->messages().front().find("nothing was exported"), std::string::npos);
            EXPECT_FALSE(QFile::exists(csv));
            continue;
        }
        ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // The first line is compared as raw text because `readCsv` knows only the comma. Trimming
        // takes off the line end.
        EXPECT_EQ(file.readLine().trimmed().toStdString().substr(0, std::string(c.written).size()),
                  c.written);
    }
}

TEST_P(GridRows, AFailedExportLeavesNoFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.csv"));
    // A view the rows cannot have: the export fails before it has written a row.
    dbclient::RowView view;
    // The table has columns 0 to 2, so a filter on column 7 cannot be turned into a statement.
    view.filters = {*grid::parseFilterText("=1", 7)};
    EXPECT_THROW(tabledata::exportRows(Module1::CurrentDatabase, rowView().sql(), view, path.toStdString(),
                                       grid::ExportFormat::Csv, ','),
                 Failure);
    EXPECT_FALSE(QFile::exists(path));
    // Hidden files are listed too, so that a temporary file beside the target would be seen. The
    // directory was new and empty, so whatever is in it must come from the export.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << "no file beside it either";
}

// Clicks a cell of the grid, or a row's selector, as the user does, Ctrl or Shift held or not.
void clickCell(QTableView& grid, const QModelIndex& cell, Qt::KeyboardModifiers keys = {}) {
    // The scroll comes first: the click goes to the middle of the cell's rectangle in the
    // viewport, and a cell out of sight has no place there to click.
    grid.scrollTo(cell);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, keys, grid.visualRect(cell).center());
}
// `row` is a model row, so callers with a position in the record set pass it through `reveal`
// first. The header is asked which row lies at the computed spot before the click, as a click
// beside it would select another row without any sign of it.
void clickRowSelector(QTableView& grid, int row, Qt::KeyboardModifiers keys) {
    grid.scrollTo(grid.model()->index(row, 0));
    QCoreApplication::processEvents();
    QHeaderView& selectors = *grid.verticalHeader();
    EXPECT_EQ(selectors.logicalIndexAt(selectors.sectionViewportPosition(row) + 1), row) << "not in sight";
    QTest::mouseClick(selectors.viewport(), Qt::LeftButton, keys,
                      QPoint(selectors.width() / 2,
                             selectors.sectionViewportPosition(row) + selectors.sectionSize(row) / 2));
}

// The cells a selection export must hold: the grid's rows at `positions`, in that order, the
// columns named, and the cells selected of each row.
struct SelectedRows {
    // `names` and `columns` run side by side: entry c of one belongs to entry c of the other.
    std::vector<std::string> names;
    std::vector<int> columns;
    std::vector<std::int64_t> positions;
    // Asked with the record set's own position and column, not with indexes into the two lists
    // above.
    std::function<bool(std::int64_t position, int column)> selected;
};

// The file, read back apart from the writer, against the values the grid's record set holds.
void expectCsvOfSelection(const QString& path, dbclient::RecordSet& shown, const SelectedRows& expected) {
    // The checks marked ASSERT leave only this function; the test that called it goes on.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const auto records = readCsv(file.readAll().toStdString());
    ASSERT_EQ(records.size(), expected.positions.size() + 1);
    EXPECT_EQ(records[0],
              std::vector<std::optional<std::string>>(expected.names.begin(), expected.names.end()));
    for (std::size_t i = 0; i < expected.positions.size(); ++i) {
        const std::int64_t position = expected.positions[i];
        const auto& values = shown.row(position);
        ASSERT_EQ(records[i + 1].size(), expected.columns.size());
        for (std::size_t c = 0; c < expected.columns.size(); ++c) {
            SCOPED_TRACE("row " + std::to_string(position) + ", " + expected.names[c]);
            const int column = expected.columns[c];
            const dbclient::Value& value = values.at(static_cast<std::size_t>(column));
            // A cell that was not selected and a selected NULL look the same in the file, both
            // empty without quotes, so either reason leads to nullopt.
            const bool written = expected.selected(position, column) && !dbclient::isNull(value);
            EXPECT_EQ(records[i + 1][c], written ? std::optional(dbclient::toText(value)) : std::nullopt);
        }
    }
}

// A rectangle dragged out with Shift, and one more cell with Ctrl outside it: the rows and columns
// that hold a selected cell, the others of that block empty (CSV) or null (JSON), as Copy leaves them.
TEST_P(GridRows, ExportSelectionWritesTheSelectedCellsOfTheirRowsAndColumns) {
    rowView().setSort(dbclient::ColumnSort{kG, true});
    // The rows past the screen's come a moment after it, as they do for the user.
    QTRY_VERIFY(model().rowCount() > 14);
    QTableView& grid = *window->DBGrid1;
    QAction* item = window->findChild<QAction*>(QStringLiteral("mnuFileExportSelection"));
    ASSERT_NE(item, nullptr);
    clickCell(grid, model().index(8, kG));
    EXPECT_FALSE(item->isEnabled()) << "one cell is no selection to export";
    // Qt ignores a trigger on a disabled action, so no dialog title may have been recorded after
    // it.
    item->trigger();
    EXPECT_TRUE(fileTitles.empty());
    // Shift stretches the selection from the cell clicked before, giving g and s of rows 8 to 12.
    // Ctrl then adds id of row 14 alone, which brings in a third column and leaves out row 13.
    clickCell(grid, model().index(12, kS), Qt::ShiftModifier);
    clickCell(grid, model().index(14, 0), Qt::ControlModifier);
    ASSERT_TRUE(item->isEnabled());

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("cells.csv"));
    // No extension: the filter chosen says JSON.
    const QString json = dir.filePath(QStringLiteral("cells"));
    files = {{csv, tabledata::kCsvFiles}, {json, tabledata::kJsonFiles}};
    dialogs->answer(",");
    item->trigger();
    item->trigger();
    ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(fileTitles,
              (std::vector<QString>{QStringLiteral("Export Selection"), QStringLiteral("Export Selection")}));
    EXPECT_EQ(separatorQuestions(), 1);

    // Says which cells of the 6 by 3 block were picked: id in row 14 alone, g and s in the rows up
    // to 12. For row 8 that means an empty id with g and s filled, for row 14 the reverse.
    const auto selected = [](std::int64_t position, int column) {
        return column == 0 ? position == 14 : position <= 12;
    };
    const SelectedRows expected{{"id", "g", "s"}, {0, kG, kS}, {8, 9, 10, 11, 12, 14}, selected};
    expectCsvOfSelection(csv, records(), expected);

    QFile jsonFile(json);
    ASSERT_TRUE(jsonFile.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonArray array = QJsonDocument::fromJson(jsonFile.readAll(), &error).array();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    ASSERT_EQ(array.size(), 6);
    for (qsizetype i = 0; i < array.size(); ++i) {
        const std::int64_t position = expected.positions[static_cast<std::size_t>(i)];
        SCOPED_TRACE(position);
        const QJsonObject object = array[i].toObject();
        // QJsonObject keeps its keys sorted, so g comes before id here whatever the order in the
        // file. What counts is that each object has all three, also where the cell is null.
        EXPECT_EQ(object.keys(),
                  (QStringList{QStringLiteral("g"), QStringLiteral("id"), QStringLiteral("s")}));
        const auto& values = records().row(position);
        const QJsonValue id = object.value(QStringLiteral("id"));
        if (position == 14)
            EXPECT_EQ(id.toInteger(), std::get<std::int64_t>(values.at(0)));
        else
            EXPECT_TRUE(id.isNull());
        const QJsonValue g = object.value(QStringLiteral("g")), text = object.value(QStringLiteral("s"));
        if (position == 14) {
            EXPECT_TRUE(g.isNull());
            EXPECT_TRUE(text.isNull());
            continue;
        }
        if (dbclient::isNull(values.at(kG)))
            EXPECT_TRUE(g.isNull());
        else
            EXPECT_EQ(g.toInteger(), std::get<std::int64_t>(values.at(kG)));
        if (dbclient::isNull(values.at(kS)))
            EXPECT_TRUE(text.isNull());
        else
            EXPECT_EQ(text.toString().toStdString(), std::get<std::string>(values.at(kS)));
    }
}

// Whole rows picked here and there with Ctrl on their selectors come out in the grid's order, on
// pages the grid read apart, every column of each.
TEST_P(GridRows, ExportSelectionOfScatteredWholeRowsKeepsTheGridsOrder) {
    rowView().setSort(dbclient::ColumnSort{kG, false});
    QTableView& grid = *window->DBGrid1;
    // The rows are counted first because the clicks below reach as far as position 449, the last
    // of the 450.
    model().countRows();
    // The plain click starts a new selection and the Ctrl clicks add to it. They are made in the
    // order 300, 3, 40, 7, 449, on purpose not the grid's, while the file must hold 3, 7, 40, 300,
    // 449.
    clickRowSelector(grid, model().reveal(300), {});
    for (const int position : {3, 40, 7, 449})
        clickRowSelector(grid, model().reveal(position), Qt::ControlModifier);
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("rows.csv"));
    files = {{csv, tabledata::kAllFiles}};
    dialogs->answer(",");
    window->findChild<QAction*>(QStringLiteral("mnuFileExportSelection"))->trigger();
    ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    expectCsvOfSelection(
        csv, records(),
        {{"id", "g", "s"}, {0, kG, kS}, {3, 7, 40, 300, 449}, [](std::int64_t, int) { return true; }});
    // The ids from the table as it was made, not from the grid.
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto records = readCsv(file.readAll().toStdString());
    const std::vector<int> ids = idsByG(false);
    for (const auto& [line, position] : std::vector<std::pair<std::size_t, std::size_t>>{{1, 3}, {5, 449}})
        EXPECT_EQ(records.at(line).at(0), std::to_string(ids.at(position)));
}

// A column selected whole is every row of the view, also past the rows the grid holds in its
// window: here a window of 100 rows on 300 rows filtered and sorted.
TEST_P(GridRows, ExportSelectionOfAWholeColumnWritesEveryRowOfTheSortedFilteredView) {
    rowView().setFilters({*grid::parseFilterText("1..300", 0)});
    rowView().setSort(dbclient::ColumnSort{kG, true});
    // The limit makes the model hold fewer rows than the 300 of the view, which the next line
    // confirms. An export that walked the model's rows would then come out short.
    model().setRowLimit(100);
    ASSERT_LT(model().rowCount(), 300);
    // A cell of the column, then Ctrl on its header: the column is selected and the sort stays.
    clickCell(*window->DBGrid1, model().index(5, kS));
    QTest::mouseClick(
        header().viewport(), Qt::LeftButton, Qt::ControlModifier,
        QPoint(header().sectionViewportPosition(kS) + header().sectionSize(kS) / 2, header().height() / 2));
    // Both conditions are fatal, because a Ctrl click that sorted by s instead of selecting it
    // would make the rest of the test speak of something else.
    ASSERT_TRUE(window->DBGrid1->selectionModel()->isColumnSelected(kS));
    ASSERT_EQ(header().sortIndicatorSection(), kG);
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("s.csv"));
    files = {{csv, tabledata::kCsvFiles}};
    dialogs->answer(",");
    window->findChild<QAction*>(QStringLiteral("mnuFileExportSelection"))->trigger();
    ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();

    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const auto written = readCsv(file.readAll().toStdString());
    const std::vector<int> ids = idsByG(true, [](const Row& r) { return r.id <= 300; });
    ASSERT_EQ(written.size(), ids.size() + 1);
    EXPECT_EQ(written[0], (std::vector<std::optional<std::string>>{"s"}));
    for (std::size_t i = 0; i < ids.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        // Row ids start at 1, so id n is at n - 1 in `rows`. Comparing optionals covers a NULL s
        // as well: it is a blank line in this one-column file, which `readCsv` returns as a single
        // field of no value.
        EXPECT_EQ(written[i + 1], (std::vector<std::optional<std::string>>{rows.at(ids[i] - 1).s}));
    }
}

// Cancel during a selection export on the connection's worker: no box, no file, nothing beside it.
TEST_P(GridRows, ACancelledSelectionExportLeavesNoFile) {
    // A view of five million rows made up as they are read: nothing has to be stored, yet the
    // export runs long enough to be cancelled midway. MariaDB takes them from its sequence tables,
    // the others from a recursive query.
    const std::string big = backend->name("big");
    backend->exec(
        GetParam() == Kind::MariaDb
            ? "CREATE VIEW " + big + " AS SELECT seq AS id, CONCAT('row ', seq) AS s FROM seq_1_to_5000000"
            : "CREATE VIEW " + big +
                  " AS WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 5000000)"
                  " SELECT i AS id, 'row ' || i AS s FROM k");
    if (GetParam() == Kind::Postgres) backend->exec("GRANT ALL ON " + big + " TO kolva");
    int code = 0;
    // Replaces the plain connection of the fixture with one that works on its own thread while the
    // event loop keeps running, which a progress window with a Cancel needs. The backend is passed
    // as a raw pointer and has to outlive the connection.
    Module1::CurrentDatabase = dbclient::threaded::ThreadedDatabase::connect(
        std::make_shared<EventLoopWaiter>(), "Opening the test database",
        [b = backend.get()](int&) { return b->open(); }, code);
    // With no node current in the tree, the command asks for a table name, and the answer queued
    // below gives it the view.
    window->tvTreeView->setCurrentIndex({});
    dialogs->answer(big);
    window->mnuTableData->trigger();
    ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    window->DBGrid1->selectColumn(1);

    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("big.csv"));
    files = {{csv, tabledata::kCsvFiles}};
    dialogs->answer(",");
    // Cancelled once the window says how far the export has come.
    tabledatatest::CancelWhenShown watch([](const QString& text) {
        // Waits for a count that starts with a digit from 1 to 9, so ": 0 rows written" does not
        // match and the cancel falls after rows have already gone to the file. `[^ ]*` lets the
        // count hold a thousands separator, as long as it is no plain space.
        static const QRegularExpression written(QStringLiteral(": [1-9][^ ]* rows written$"));
        return text.startsWith(QLatin1String("Exporting")) && written.match(text).hasMatch();
    });
    window->findChild<QAction*>(QStringLiteral("mnuFileExportSelection"))->trigger();
    EXPECT_TRUE(watch.seen().startsWith(QStringLiteral("Exporting the rows to ") + csv))
        << watch.seen().toStdString();
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_FALSE(QFile::exists(csv));
    // The worker lets go of the file beside it as soon as it sees the cancel.
    QElapsedTimer clock;
    clock.start();
    // The command can return before the worker has cleaned up, so the directory is polled every 20
    // ms for at most ten seconds. `qWait` keeps events running in the meantime.
    while (!QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty() && clock.elapsed() < 10000)
        QTest::qWait(20);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty()) << "no file beside it";
    // Checked a second time, after the worker has let go, in case it had still put the finished
    // file in place after the first look.
    EXPECT_FALSE(QFile::exists(csv));
}

// Runs every test of the fixture once per kind. The names the generator returns become part of the
// test names, so they must differ from each other and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryBackend, GridRows,
                         ::testing::Values(Kind::Sqlite, Kind::Postgres, Kind::MariaDb),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return edittest::kindName(info.param);
                         });

}  // namespace
