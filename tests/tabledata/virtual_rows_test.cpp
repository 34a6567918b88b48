// The grid over a long real SQLite table: the model shows a bounded window of rows, the grid's
// scroll bar, keys, wheel and the data control's buttons move through every row, and edits, Update,
// Delete and Insert still reach the right row.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "dbclient/db_session.h"
#include "grid/data_control.h"
#include "grid/record_grid.h"
#include "grid/record_set_model.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "tabledata/connect_commands.h"
#include "tests/support/temp_sqlite.h"

namespace {

using platform::ScriptedDialogs;
using testsupport::TempSqlite;

// Must equal the 200000 written out in kSchema, since the expected ids, captions and bar ranges
// are computed from it.
constexpr int kRows = 200000;

// Ids start at 1 and records at 0, so record r holds id r + 1, and name and n follow from the id:
// record 150002 is id 150003, "name150003", 1500030. The tests use this to tell from the painted
// text which record a row really shows.
const char* const kSchema = R"sql(
    create table big (id integer primary key, name text, n integer);
    with recursive k(i) as (select 1 union all select i + 1 from k where i < 200000)
    insert into big select i, 'name' || i, i * 10 from k;
)sql";

// Each test gets its own database file, main window and bound record set. Helpers that speak of a
// row mean a row of the model's window; those that speak of a record count from the start of the
// table.
class VirtualRowsTest : public ::testing::Test {
  protected:
    // The scripted dialogs go in before the connection and the window are made, so a message from
    // any later step is recorded and the tests can check that there was none.
    VirtualRowsTest() : file(kSchema) {
        platform::installDialogs(dialogs);
        database = dbclient::CreateObject("VexmarInProcServer.XVexSession")->Connect(file.path(), "/", 0);
        window = std::make_unique<frmMain_2>();
        tabledata::connectCommands(*window);
        window->show();
        // Checks the model's signals and indexes on each change and aborts on a broken one, so the
        // window moves below are also tested for consistency.
        tester = std::make_unique<QAbstractItemModelTester>(
            window->VEXDC1->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        // The tester would fetch from inside its own reset handling; the grid fetches itself.
        tester->setUseFetchMore(false);
        recordSet = database->OpenRecordSet("select * from big", 0);
        window->VEXDC1->setBoundRecordSet(recordSet);
        window->DBGrid1->show();
        window->VEXDC1->show();
        // Lets the show and layout events run, so that visibleRows and the painted positions are
        // settled before a test reads them.
        QApplication::processEvents();
    }
    // The tester watches a model reached through the window, so it goes first. Both go while
    // database and recordSet still exist, and a fresh dialogs object then replaces the one holding
    // this test's messages.
    ~VirtualRowsTest() override {
        tester.reset();
        window.reset();
        platform::installDialogs(std::make_shared<ScriptedDialogs>());
    }

    RecordGrid& grid() { return *qobject_cast<RecordGrid*>(window->DBGrid1); }
    RecordSetModel& model() { return *window->VEXDC1->model(); }
    QScrollBar& bar() { return *grid().recordScrollBar(); }
    QString caption() { return window->VEXDC1->findChild<QLabel*>("lblCaption")->text(); }
    // The buttons are found by object name, so renaming one in the data control breaks the tests
    // that press it.
    void press(const char* name) {
        QTest::mouseClick(window->VEXDC1->findChild<QToolButton*>(name), Qt::LeftButton);
    }
    void key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(&grid(), static_cast<Qt::Key>(key), modifiers);
    }
    // The id in the grid's top visible row, as painted.
    QString topId() { return grid().indexAt(QPoint(2, 2)).siblingAtColumn(0).data().toString(); }
    QString currentId() { return grid().currentIndex().siblingAtColumn(0).data().toString(); }
    // Turns the window row into a record of the table: a window starting at 1000 with row 500
    // current gives record 1500.
    std::int64_t currentRecord() { return model().windowStart() + grid().currentIndex().row(); }
    // Takes a row of the window, which must be scrolled into view for the click to land. A failed
    // assertion here ends only this helper, and the calling test goes on.
    void clickRow(int row) {
        const QModelIndex at = model().index(row, 1);
        QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, grid().visualRect(at).center());
        ASSERT_EQ(grid().currentIndex(), at);
    }
    // The window stays small and the view's header keeps one section per row of it, not of the table.
    void expectBounded() {
        EXPECT_LE(model().rowCount(), model().rowLimit());
        EXPECT_EQ(grid().verticalHeader()->count(), model().rowCount());
    }

    // Declared first so that it is destroyed last, after the database and record set that use the
    // file.
    TempSqlite file;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<dbclient::DbDatabase> database;
    std::unique_ptr<frmMain_2> window;
    std::unique_ptr<QAbstractItemModelTester> tester;
    std::shared_ptr<dbclient::RecordSet> recordSet;
};

TEST_F(VirtualRowsTest, TheWindowStaysBoundedWhileTheBarCoversEveryRow) {
    const int visible = grid().visibleRows();
    ASSERT_GT(visible, 3);
    expectBounded();
    // Opening the table does not count it. Until something reaches the end, the bar covers only
    // the rows known so far.
    EXPECT_FALSE(recordSet->rowCountExact());
    EXPECT_EQ(bar().maximum(), recordSet->knownRowCount() - visible) << "the bar grows as rows become known";
    EXPECT_FALSE(grid().verticalScrollBar()->isVisible());
    EXPECT_TRUE(bar().isVisible());

    // Going to the last row forces the full count, so from here the caption and the bar use the
    // exact number.
    press("cmdLast");
    ASSERT_TRUE(dialogs->messages().empty());
    EXPECT_EQ(recordSet->currentRecord(), kRows - 1);
    EXPECT_EQ(caption(), QString("row %1 of %1").arg(kRows));
    // The bar's value is the top record, so its maximum is the top that puts the last row at the
    // bottom: with 20 visible rows, 199980.
    EXPECT_EQ(bar().maximum(), kRows - visible);
    EXPECT_EQ(model().rowCount(), model().rowLimit());
    expectBounded();
    EXPECT_EQ(currentId(), QString::number(kRows));
    EXPECT_EQ(model().headerData(grid().currentIndex().row(), Qt::Vertical).toLongLong(), kRows);
    EXPECT_TRUE(grid().viewport()->rect().intersects(grid().visualRect(grid().currentIndex())));
    EXPECT_EQ(bar().value(), grid().topRecord());

    press("cmdFirst");
    EXPECT_EQ(recordSet->currentRecord(), 0);
    EXPECT_EQ(model().windowStart(), 0);
    EXPECT_EQ(topId(), "1");
    EXPECT_EQ(caption(), QString("row 1 of %1").arg(kRows));

    // Next and Previous across a window's edge.
    const std::int64_t edge = model().rowLimit() - 1;
    const int row = model().reveal(edge);
    window->DBGrid1->setCurrentIndex(model().index(row, 1));
    press("cmdNext");
    press("cmdNext");
    EXPECT_EQ(recordSet->currentRecord(), edge + 2);
    EXPECT_EQ(currentId(), QString::number(edge + 3));
    press("cmdPrevious");
    EXPECT_EQ(recordSet->currentRecord(), edge + 1);
    EXPECT_EQ(caption(), QString("row %1 of %2").arg(edge + 2).arg(kRows));
    expectBounded();
}

TEST_F(VirtualRowsTest, ScrollingShowsEveryRowInTurnAndTheEndShowsTheLastRow) {
    const int visible = grid().visibleRows();
    // Screen steps through more than two windows, before anything is counted.
    std::int64_t top = 0;
    std::int64_t windowMoves = 0;
    std::int64_t start = model().windowStart();
    // A page step must advance by exactly the visible rows, and the painted id must be top + 1, so
    // a row skipped or repeated when the window moves fails at that step.
    while (top < 3 * model().rowLimit()) {
        bar().triggerAction(QAbstractSlider::SliderPageStepAdd);
        ASSERT_EQ(grid().topRecord(), top + visible) << "at " << top;
        top = grid().topRecord();
        ASSERT_EQ(topId().toLongLong(), top + 1);
        ASSERT_EQ(bar().value(), top);
        if (model().windowStart() != start) ++windowMoves;
        start = model().windowStart();
    }
    EXPECT_GT(windowMoves, 1);
    expectBounded();

    // The wheel: three rows a notch, across the window's edge as well.
    const std::int64_t before = grid().topRecord();
    for (int notch = 0; notch < 1000; ++notch) {
        const QPoint at = grid().viewport()->rect().center();
        // An angle delta of -120 is one notch downwards. 1000 notches of three rows move the top
        // by 3000, and the id on top is one more than its record.
        QWheelEvent wheel(at, grid().viewport()->mapToGlobal(at), {}, QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid().viewport(), &wheel);
    }
    EXPECT_EQ(grid().topRecord(), before + 3000);
    EXPECT_EQ(topId().toLongLong(), before + 3001);

    // Dragging the bar to its end again and again reads on until the table ends.
    int drags = 0;
    // The maximum grows as rows become known, so one drag reaches only the end known at that time.
    // The drag counter stops the loop if reading makes no progress.
    while (!recordSet->rowCountExact()) {
        bar().setValue(bar().maximum());
        ASSERT_LT(++drags, kRows) << "no progress";
    }
    // The last read may have raised the maximum after the bar was set, so the bar is set once more
    // to reach the true end.
    bar().setValue(bar().maximum());
    EXPECT_EQ(bar().maximum(), kRows - visible);
    EXPECT_EQ(grid().topRecord(), kRows - visible);
    // Two pixels below the top edge of the window's last row, to hit inside that row and not on
    // its border.
    const QModelIndex bottom =
        grid().indexAt(QPoint(2, grid().rowViewportPosition(model().rowCount() - 1) + 2));
    EXPECT_EQ(bottom.row(), model().rowCount() - 1);
    EXPECT_EQ(bottom.siblingAtColumn(0).data().toString(), QString::number(kRows));
    EXPECT_EQ(bottom.siblingAtColumn(1).data().toString(), QString("name%1").arg(kRows));
    EXPECT_EQ(bottom.siblingAtColumn(2).data().toString(), QString::number(kRows * 10LL));
    EXPECT_EQ(model().headerData(bottom.row(), Qt::Vertical).toLongLong(), kRows);
    expectBounded();

    bar().setValue(0);
    EXPECT_EQ(topId(), "1");
    EXPECT_EQ(model().windowStart(), 0);
    EXPECT_TRUE(dialogs->messages().empty());
}

TEST_F(VirtualRowsTest, KeysMoveTheCurrentRecordAcrossTheWindowsEdge) {
    const int visible = grid().visibleRows();
    // The click makes record 0 current in column 1, the starting point for the key presses that
    // follow.
    clickRow(0);
    EXPECT_EQ(recordSet->currentRecord(), 0);

    std::int64_t expected = 0;
    // Going 500 records past the first window's size makes sure that paging has crossed its edge.
    while (expected < model().rowLimit() + 500) {
        key(Qt::Key_PageDown);
        expected += visible;
        ASSERT_EQ(recordSet->currentRecord(), expected);
        ASSERT_EQ(currentId().toLongLong(), expected + 1);
    }
    EXPECT_GT(model().windowStart(), 0) << "the window moved";
    for (int i = 0; i < 5; ++i) key(Qt::Key_Down);
    EXPECT_EQ(recordSet->currentRecord(), expected + 5);
    key(Qt::Key_Up);
    EXPECT_EQ(recordSet->currentRecord(), expected + 4);
    EXPECT_EQ(currentId().toLongLong(), expected + 5);
    // The plus sign marks a count that is not final: paging has not reached the end, so only the
    // known rows are given.
    EXPECT_EQ(caption(), QString("row %1 of %2+").arg(expected + 5).arg(recordSet->knownRowCount()));
    expectBounded();

    // Arrow keys one by one over the edge of a window placed just below the current record.
    model().moveWindow(recordSet->currentRecord() - (model().rowLimit() - 1));
    ASSERT_EQ(grid().currentIndex().row(), model().rowLimit() - 1);
    key(Qt::Key_Down);
    EXPECT_EQ(recordSet->currentRecord(), expected + 5);
    EXPECT_EQ(currentId().toLongLong(), expected + 6);
    // Column 1 has been current since the first click, so Right gives column 2 and leaves the
    // record alone.
    key(Qt::Key_Right);
    EXPECT_EQ(grid().currentIndex().column(), 2);
    EXPECT_EQ(recordSet->currentRecord(), expected + 5);

    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(recordSet->currentRecord(), kRows - 1);
    EXPECT_EQ(currentId(), QString::number(kRows));
    EXPECT_EQ(caption(), QString("row %1 of %1").arg(kRows));
    key(Qt::Key_Down);
    EXPECT_EQ(recordSet->currentRecord(), kRows - 1) << "stays on the last row";
    key(Qt::Key_PageUp);
    EXPECT_EQ(recordSet->currentRecord(), kRows - 1 - visible);

    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(recordSet->currentRecord(), 0);
    EXPECT_EQ(currentId(), "1");
    EXPECT_EQ(topId(), "1");
    key(Qt::Key_Up);
    EXPECT_EQ(recordSet->currentRecord(), 0);
    expectBounded();
    EXPECT_TRUE(dialogs->messages().empty());
}

TEST_F(VirtualRowsTest, UpdateAndDeleteFarDownWriteThatRow) {
    press("cmdLast");  // the count, so that the bar reaches every row
    bar().setValue(150000);
    ASSERT_EQ(grid().topRecord(), 150000);
    // Two rows below the top record 150000, hence record 150002 with id 150003. The row is looked
    // up in the window because the window no longer starts at record 0.
    clickRow(grid().indexAt(QPoint(2, 2)).row() + 2);
    const std::int64_t record = currentRecord();
    ASSERT_EQ(record, 150002);
    EXPECT_EQ(recordSet->currentRecord(), record);
    const QString id = QString::number(record + 1);
    ASSERT_EQ(currentId(), id);

    ASSERT_TRUE(model().setData(grid().currentIndex(), QStringLiteral("far down")));
    QTest::mouseClick(window->CMD_upd, Qt::LeftButton);
    ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    // Seen through a connection of its own.
    EXPECT_EQ(file.scalar("select name from big where id = " + id.toStdString()), "far down");
    // The neighbours on both sides keep their names, which shows that the update hit one row and
    // was not off by one.
    EXPECT_EQ(file.scalar("select group_concat(name) from big where id in (150002, 150004)"),
              "name150002,name150004");
    // The grid stays where the user was.
    EXPECT_EQ(recordSet->currentRecord(), record);
    EXPECT_EQ(currentId(), id);
    EXPECT_EQ(grid().currentIndex().siblingAtColumn(1).data().toString(), "far down");
    // Writing may shift the top a little, so anything within one screen of the old position is
    // accepted.
    EXPECT_NEAR(static_cast<double>(grid().topRecord()), 150000.0, grid().visibleRows());

    clickRow(grid().currentIndex().row() + 1);
    ASSERT_EQ(currentId(), "150004");
    QTest::mouseClick(window->CMD_Del, Qt::LeftButton);
    ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(file.scalar("select count(*) from big where id = 150004"), "0");
    EXPECT_EQ(file.scalar("select count(*) from big"), std::to_string(kRows - 1));
    // The record after the deleted one takes its place as the current row.
    EXPECT_EQ(currentId(), "150005");
    expectBounded();
}

TEST_F(VirtualRowsTest, InsertOnALongTableTypesAtTheEnd) {
    QTest::mouseClick(window->Cmd_insert, Qt::LeftButton);
    ASSERT_TRUE(dialogs->messages().empty());
    // The new row exists only in the model until Update. It counts in rowCount but not in
    // storedRowsShown, and its header shows a star in place of a record number.
    EXPECT_EQ(model().pendingNewRows(), 1);
    const QModelIndex current = grid().currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(current.row(), model().rowCount() - 1);
    EXPECT_EQ(model().headerData(current.row(), Qt::Vertical).toString(), "*");
    EXPECT_EQ(model().storedRowsShown(), model().rowCount() - 1);
    EXPECT_TRUE(grid().viewport()->rect().intersects(grid().visualRect(current)));
    expectBounded();
    // Scrolling on does not push the new row away from where it is typed.
    bar().setValue(bar().maximum());
    QApplication::processEvents();
    EXPECT_EQ(grid().currentIndex(), current);
    EXPECT_TRUE(grid().viewport()->rect().intersects(grid().visualRect(current)));

    ASSERT_TRUE(model().setData(current.siblingAtColumn(1), QStringLiteral("brand new")));
    // A row not yet stored has no record of its own, so the current record is one past the last
    // known one, which counting from 0 equals knownRowCount.
    EXPECT_EQ(recordSet->currentRecord(), recordSet->knownRowCount());
    QTest::mouseClick(window->CMD_upd, Qt::LeftButton);
    ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    // The id was left empty, so SQLite gives the integer primary key the highest id plus one,
    // 200001.
    EXPECT_EQ(file.scalar("select id from big where name = 'brand new'"), std::to_string(kRows + 1));
}

// The model alone: moving the window keeps its rows and carries indexes along with their records.
TEST_F(VirtualRowsTest, MovingTheWindowCarriesIndexesWithTheirRecords) {
    RecordSetModel& m = model();
    // With the total known, the window can be clamped to the table's end further down.
    m.countRows();
    ASSERT_EQ(m.totalRows(), kRows);
    const int rows = m.rowCount();
    // Record 1500 is still inside a window starting at 1000, now as row 500, and its name is
    // "name1501". Record 10 falls outside, so its persistent index must turn invalid and not point
    // at some other record.
    const QPersistentModelIndex kept = m.index(1500, 1);
    const QPersistentModelIndex lost = m.index(10, 1);
    m.moveWindow(1000);
    EXPECT_EQ(m.rowCount(), rows);
    EXPECT_EQ(m.windowStart(), 1000);
    EXPECT_EQ(kept.row(), 500);
    EXPECT_EQ(kept.data().toString(), "name1501");
    EXPECT_FALSE(lost.isValid());
    EXPECT_EQ(m.recordRow(0), 1000);
    EXPECT_EQ(m.headerData(0, Qt::Vertical).toLongLong(), 1001);

    m.moveWindow(kRows * 2);  // clamped: the window ends at the last row
    EXPECT_EQ(m.windowStart(), kRows - m.rowLimit());
    EXPECT_EQ(m.index(m.rowCount() - 1, 0).data().toString(), QString::number(kRows));
    // Record 10 lies far above the window, so reveal moves the window back to the start, where row
    // and record are the same number.
    EXPECT_EQ(m.reveal(10), 10);
    EXPECT_EQ(m.windowStart(), 0);
    EXPECT_EQ(m.index(10, 0).data().toString(), "11");
    EXPECT_EQ(m.rowCount(), rows);
}

}  // namespace
