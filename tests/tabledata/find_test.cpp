// Find, Find Next and Find Previous on each backend: the database finds the row in the grid's own
// sort and filter, the grid moves to it however far beyond the rows read, the search goes round
// once, and a text with LIKE's own characters or quotes is found as typed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "grid/data_control.h"
#include "grid/filter_text.h"
#include "grid/record_grid.h"
#include "grid/record_set_model.h"
#include "grid/row_view_control.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "tabledata/row_commands.h"
#include "tests/reliability/threaded_calls.h"
#include "tests/support/server_fixture.h"
#include "tests/support/signed_in_window.h"
#include "tests/tabledata/cancel_when_shown.h"
#include "tests/tabledata/edit_backends.h"
#include "tests/tabledata/sample_rows.h"

namespace {

using edittest::Kind;
using platform::ScriptedDialogs;

// Past the first page the record set reads and past the grid model's window of 2,000 rows.
constexpr int kRows = 2500;
constexpr int kG = 1;
constexpr int kS = 2;

using Row = edittest::SampleRow;
using edittest::containsIgnoringAsciiCase;

std::vector<Row> tableRows() {
    std::vector<Row> rows = edittest::sampleRows(kRows);
    rows[2449].s = "a needle";
    return rows;
}

class GridFind : public ::testing::TestWithParam<Kind>, public testsupport::SignedInWindow {
  protected:
    GridFind() : backend(edittest::makeBackend(GetParam())), rows(tableRows()) {
        edittest::createSampleTable(*backend, GetParam(), rows);
        Module1::CurrentDatabase = openAsTheProgramDoes();
        show("");
        typeWithoutNode(backend->name("w"));
        EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    }
    ~GridFind() override { close(); }

    // Through the session, so the connection lives on a worker and a wait shows, as in the program.
    std::shared_ptr<dbclient::DbDatabase> openAsTheProgramDoes() {
        if (GetParam() == Kind::Sqlite) return backend->open();
        session = dbclient::CreateObject("VexmarInProcServer.XVexSession");
        if (GetParam() == Kind::Postgres) {
            const auto& f = testsupport::pgFixture();
            return session->Connect(f.uri(), f.user + "/" + f.password, 0);
        }
        const auto& f = testsupport::mariadbFixture();
        return session->Connect(f.uri(), f.user + "/" + f.password, 0);
    }
    RowViewControl& rowView() { return *tabledata::rowViewOf(*window); }
    dbclient::RecordSet& records() { return *window->VEXDC1->BoundRecordSet(); }
    QAction& action(const char* name) {
        auto* found = window->findChild<QAction*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    std::string stored(const std::string& where) const {
        return backend->scalar("SELECT count(*) FROM " + backend->name("w") + " WHERE " + where);
    }

    // Ctrl+F's two questions answered: the text, then the column ("*" for any).
    void find(const std::string& text, const std::string& column) {
        dialogs->answer(text);
        dialogs->answer(column);
        action("mnuEditFind").trigger();
    }
    // The id in the grid's current row, read from the cell the grid shows.
    int currentId() {
        const QModelIndex current = window->DBGrid1->currentIndex();
        EXPECT_TRUE(current.isValid());
        EXPECT_EQ(model().recordRow(current.row()), records().currentRecord());
        return model().index(current.row(), 0).data().toInt();
    }
    void goToRecord(std::int64_t record) {
        model().countRows();
        window->DBGrid1->setCurrentIndex(model().index(model().reveal(record), kS));
        ASSERT_EQ(records().currentRecord(), record);
    }

    // The ids in the order of g (NULLs where the backend puts them), ties broken by id.
    std::vector<int> idsByG(bool descending, const std::function<bool(const Row&)>& keep) const {
        return edittest::idsByG(rows, GetParam(), descending, keep);
    }

    // First: the connection gets its worker, as in the program.
    reliability::ThreadedCalls threaded;
    std::unique_ptr<edittest::EditBackend> backend;
    std::shared_ptr<dbclient::DbSession> session;
    const std::vector<Row> rows;
};

TEST_P(GridFind, TheEditMenuOffersTheThreeWithTheirKeys) {
    QMenu* edit = window->mnuEdit;
    std::vector<std::pair<QString, QString>> items;
    for (QAction* item : edit->actions())
        if (!item->isSeparator()) items.emplace_back(item->text(), item->shortcut().toString());
    const std::vector<std::pair<QString, QString>> expected = {
        {QStringLiteral("&Copy"), QStringLiteral("Ctrl+C")},
        {QStringLiteral("&Paste"), QStringLiteral("Ctrl+V")},
        {QStringLiteral("&Find..."), QStringLiteral("Ctrl+F")},
        {QStringLiteral("Find &Next"), QStringLiteral("F3")},
        {QStringLiteral("Find Pre&vious"), QStringLiteral("Shift+F3")}};
    EXPECT_EQ(items, expected);
}

// Sorted by g downwards and filtered: F3 visits every match in the order shown, from the current
// row on, far past the rows read and the model's window, then goes round once to the first
// again; Shift+F3 goes back the same way. The keys are pressed as the user presses them.
TEST_P(GridFind, NextAndPreviousFollowTheShownOrderAndGoRoundOnce) {
    rowView().setFilters({*grid::parseFilterText("NOT NULL", kG)});
    rowView().setSort(dbclient::ColumnSort{kG, true});
    const auto shown = [](const Row& r) { return r.g.has_value(); };
    const std::vector<int> order = idsByG(true, shown);
    std::vector<std::size_t> matches;  // places in `order` of the rows whose s contains "ROW24"
    for (std::size_t i = 0; i < order.size(); ++i)
        if (containsIgnoringAsciiCase(rows[static_cast<std::size_t>(order[i] - 1)].s, "ROW24"))
            matches.push_back(i);
    ASSERT_GT(matches.size(), 20u);
    ASSERT_GT(matches.back(), 2000u) << "some lie past the model's window";

    // From a row in the middle: the next match after it, then on to the end, then round.
    const std::size_t start = matches[matches.size() / 2] - 1;
    goToRecord(static_cast<std::int64_t>(start));
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->DBGrid1->setFocus();
    dialogs->answer("ROW24");
    dialogs->answer("s");
    QTest::keyClick(window->DBGrid1, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    std::size_t next = matches.size() / 2;
    for (std::size_t step = 0; step <= matches.size(); ++step) {
        SCOPED_TRACE(step);
        const std::size_t place = matches[next % matches.size()];
        ASSERT_EQ(records().currentRecord(), static_cast<std::int64_t>(place));
        ASSERT_EQ(currentId(), order[place]);
        EXPECT_EQ(window->DBGrid1->currentIndex().column(), kS);
        ++next;
        QTest::keyClick(window->DBGrid1, Qt::Key_F3);
    }
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    // Round once and one more: at the match after the start's again.
    EXPECT_EQ(records().currentRecord(), static_cast<std::int64_t>(matches[matches.size() / 2 + 1]));

    // Backwards from the first match: round to the last, which lies past the rows first read.
    goToRecord(static_cast<std::int64_t>(matches.front()));
    QTest::keyClick(window->DBGrid1, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(records().currentRecord(), static_cast<std::int64_t>(matches.back()));
    EXPECT_EQ(currentId(), order[matches.back()]);
    // The grid shows it.
    auto* grid = qobject_cast<RecordGrid*>(window->DBGrid1);
    ASSERT_NE(grid, nullptr);
    EXPECT_LE(grid->topRecord(), static_cast<std::int64_t>(matches.back()));
    EXPECT_GT(grid->topRecord() + grid->visibleRows(), static_cast<std::int64_t>(matches.back()));
    QTest::keyClick(window->DBGrid1, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(records().currentRecord(), static_cast<std::int64_t>(matches[matches.size() - 2]));
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
}

// Opened fresh, a match far down is reached in one step, past the first page read.
TEST_P(GridFind, ARowFarPastTheRowsReadIsFoundAndShown) {
    find("NEEDLE", "*");
    ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(records().currentRecord(), 2449);
    EXPECT_EQ(currentId(), 2450);
    EXPECT_EQ(model().index(window->DBGrid1->currentIndex().row(), kS).data().toString(),
              QStringLiteral("a needle"));
    // The rows around it read as they should, on both sides.
    EXPECT_EQ(std::get<std::int64_t>(records().row(2448).at(0)), 2449);
    EXPECT_EQ(std::get<std::int64_t>(records().row(2450).at(0)), 2451);
}

TEST_P(GridFind, NothingMatchingSaysSoAndTheCurrentRowStays) {
    goToRecord(17);
    find("no such text", "*");
    ASSERT_EQ(dialogs->messages(), std::vector<std::string>{"\"no such text\" was not found"});
    EXPECT_EQ(records().currentRecord(), 17);
    dialogs->clear();
    // In the one column asked for, a text found in another column is not found.
    find("row30", "g");
    ASSERT_EQ(dialogs->messages(), std::vector<std::string>{"\"row30\" was not found in the column g"});
    EXPECT_EQ(records().currentRecord(), 17);
    dialogs->clear();
    // F3 looks for it again, and says so again.
    action("mnuEditFindNext").trigger();
    EXPECT_EQ(dialogs->messages().size(), 1u);
    dialogs->clear();
    find("x", "no_such_column");
    ASSERT_EQ(dialogs->messages().size(), 1u);
    EXPECT_NE(dialogs->messages().front().find("no column no_such_column"), std::string::npos);
}

// A chosen column finds only there; any column finds the text in any of them, numbers as shown.
TEST_P(GridFind, AChosenColumnAndAnyColumn) {
    const auto firstAfter = [&](int column, const std::string& text, int from) {
        for (const Row& row : rows) {
            if (row.id <= from) continue;
            const std::optional<std::string> values[] = {
                std::to_string(row.id), row.g ? std::optional(std::to_string(*row.g)) : std::nullopt, row.s};
            const bool hit =
                column < 0 ? std::any_of(std::begin(values), std::end(values),
                                         [&](const auto& v) { return containsIgnoringAsciiCase(v, text); })
                           : containsIgnoringAsciiCase(values[column], text);
            if (hit) return row.id;
        }
        return -1;
    };
    const struct {
        const char* column;
        int index;
        const char* text;
    } cases[] = {{"g", kG, "3"},     {"S", kS, "3"}, {"id", 0, "3"}, {"*", -1, "3"},
                 {"*", -1, "upper"}, {"s", kS, "w"}, {"*", -1, "8"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.text);
        goToRecord(0);
        find(c.text, c.column);
        ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
        int expected = firstAfter(c.index, c.text, 1);
        ASSERT_EQ(currentId(), expected);
        action("mnuEditFindNext").trigger();
        // The only match is found again after going round.
        const int after = firstAfter(c.index, c.text, expected);
        EXPECT_EQ(currentId(), after < 0 ? firstAfter(c.index, c.text, 0) : after);
    }
}

// The characters LIKE and SQL take for their own are looked for as typed; the only match is found
// again after going round.
TEST_P(GridFind, PercentUnderscoreAndQuotesAreFoundAsTyped) {
    const struct {
        const char* text;
        int id;
    } cases[] = {{"50%", 5},    {"%", 5},          {"_", 6},  {"a_b", 6}, {"it's", 8},      {"'", 8},
                 {"\"hi\"", 9}, {"say \"hi\"", 9}, {"!", 10}, {"w!", 10}, {"row upper", 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        goToRecord(30);
        find(c.text, "s");
        ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
        EXPECT_EQ(currentId(), c.id);
        action("mnuEditFindNext").trigger();
        EXPECT_EQ(currentId(), c.id);
        action("mnuEditFindPrevious").trigger();
        EXPECT_EQ(currentId(), c.id);
    }
    for (const char* text : {"\\%", "'; DELETE FROM w; --", "x' OR '1'='1"}) {
        SCOPED_TRACE(text);
        dialogs->clear();
        find(text, "*");
        EXPECT_EQ(dialogs->messages().size(), 1u);
    }
    EXPECT_EQ(stored("1 = 1"), std::to_string(kRows));
}

// The row left with edits is written first, as moving does, so the database finds what was typed;
// a write the database refuses keeps the edits and the row, and nothing is searched.
TEST_P(GridFind, AnEditedRowIsWrittenBeforeTheSearch) {
    goToRecord(3);
    ASSERT_TRUE(
        model().setData(model().index(model().reveal(3), kS), QStringLiteral("fresh text"), Qt::EditRole));
    find("fresh text", "s");
    ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(stored("id = 4 AND s = 'fresh text'"), "1");
    EXPECT_EQ(currentId(), 4) << "the only match, found again after going round";

    // The row is made to fail its write: someone else changed it meanwhile.
    ASSERT_TRUE(model().setData(model().index(model().reveal(3), kS), QStringLiteral("mine"), Qt::EditRole));
    backend->exec("UPDATE " + backend->name("w") + " SET s = 'theirs' WHERE id = 4");
    find("row40", "s");
    ASSERT_EQ(dialogs->messages().size(), 1u);
    EXPECT_NE(dialogs->messages().front().find("changed or removed by someone else"), std::string::npos)
        << dialogs->messages().front();
    EXPECT_EQ(records().currentRecord(), 3);
    EXPECT_TRUE(records().currentRecordEdited());
    EXPECT_EQ(stored("id = 4 AND s = 'theirs'"), "1");
}

// A search held up by another user's lock on the table shows what it waits for, with Cancel, and
// Cancel stops it at the server: no box, the current row stays, and the next search runs.
TEST_P(GridFind, AWaitingSearchShowsTheWaitAndCancelStopsIt) {
    if (GetParam() == Kind::Sqlite) GTEST_SKIP() << "no other user holds SQLite's reads up";
    goToRecord(0);
    const std::string w = backend->name("w");
    backend->exec(GetParam() == Kind::Postgres ? "BEGIN; LOCK TABLE " + w + " IN ACCESS EXCLUSIVE MODE"
                                               : "LOCK TABLES " + w + " WRITE");
    bool held = true;
    const auto release = [&] {
        if (held) backend->exec(GetParam() == Kind::Postgres ? "COMMIT" : "UNLOCK TABLES");
        held = false;
    };
    // Should the wait never show, the lock goes, and the test fails instead of hanging.
    QTimer::singleShot(20000, window.get(), release);
    tabledatatest::CancelWhenShown watch(
        [](const QString& text) { return text.startsWith(QLatin1String("Finding")); });
    find("row40", "s");
    release();
    EXPECT_TRUE(watch.seen().startsWith(QStringLiteral("Finding \"row40\" in the rows of")))
        << watch.seen().toStdString();
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(records().currentRecord(), 0);
    action("mnuEditFindNext").trigger();
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(currentId(), 40);
}

INSTANTIATE_TEST_SUITE_P(EveryBackend, GridFind,
                         ::testing::Values(Kind::Sqlite, Kind::Postgres, Kind::MariaDb),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return edittest::kindName(info.param);
                         });

}  // namespace
