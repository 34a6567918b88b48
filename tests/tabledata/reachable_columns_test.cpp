// Every column of the grid stays reachable by scrolling: after Ctrl+End on a long table widens the
// record selectors for longer row numbers, and after a column is widened.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTest>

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

const char* const kSchema = R"sql(
    create table big (id integer primary key, a text, b text, c text, d text, e text, last text);
    with recursive k(i) as (select 1 union all select i + 1 from k where i < 1000000)
    insert into big select i, 'alpha' || i, 'beta' || i, 'gamma' || i, 'delta' || i, 'epsilon' || i,
                           'the last column ' || i from k;
)sql";

class ReachableColumnsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { file = new TempSqlite(kSchema); }
    static void TearDownTestSuite() {
        delete file;
        file = nullptr;
    }
    ReachableColumnsTest() {
        platform::installDialogs(dialogs);
        database = dbclient::CreateObject("VexmarInProcServer.XVexSession")->Connect(file->path(), "/", 0);
        window = std::make_unique<frmMain_2>();
        tabledata::connectCommands(*window);
        window->resize(1000, 700);
        window->show();
        window->VEXDC1->setBoundRecordSet(database->OpenRecordSet("select * from big", 0));
        window->DBGrid1->show();
        window->VEXDC1->show();
        grid().resize(480, 300);
        QApplication::processEvents();
    }
    ~ReachableColumnsTest() override {
        window.reset();
        platform::installDialogs(std::make_shared<ScriptedDialogs>());
    }

    RecordGrid& grid() { return *qobject_cast<RecordGrid*>(window->DBGrid1); }
    RecordSetModel& model() { return *window->VEXDC1->model(); }
    int lastColumn() { return model().columnCount() - 1; }
    // Scrolled fully right, the last column's right edge is inside the viewport.
    void expectLastColumnReachable(const char* when) {
        SCOPED_TRACE(when);
        QApplication::processEvents();
        QScrollBar* bar = grid().horizontalScrollBar();
        bar->setValue(bar->maximum());
        QApplication::processEvents();
        const int left = grid().columnViewportPosition(lastColumn());
        const int right = left + grid().columnWidth(lastColumn());
        const int room = grid().viewport()->width();
        // Its right edge comes to the grid's right edge; a column that fits is seen whole.
        if (grid().horizontalHeader()->length() > room) {
            EXPECT_EQ(right, room) << "the last column ends " << right - room << " px beyond the grid";
        } else {
            EXPECT_LE(right, room);
        }
        if (grid().columnWidth(lastColumn()) <= room) {
            EXPECT_GE(left, 0);
        }
        // Its cell is where a click finds it.
        const QModelIndex at = grid().indexAt(QPoint(right - 2, 2));
        EXPECT_EQ(at.column(), lastColumn());
    }

    static TempSqlite* file;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<dbclient::DbDatabase> database;
    std::unique_ptr<frmMain_2> window;
};

TempSqlite* ReachableColumnsTest::file = nullptr;

TEST_F(ReachableColumnsTest, CtrlEndWidensTheRowNumbersAndTheLastColumnStaysReachable) {
    // The columns fill the grid's width exactly: nothing to scroll while the row numbers are short.
    const int room = grid().viewport()->width();
    const int columns = model().columnCount();
    for (int c = 0; c < columns; ++c)
        grid().horizontalHeader()->resizeSection(
            c, c + 1 < columns ? room / columns : room - (columns - 1) * (room / columns));
    QApplication::processEvents();
    ASSERT_EQ(grid().horizontalHeader()->length(), grid().viewport()->width());
    expectLastColumnReachable("at the start");
    grid().horizontalScrollBar()->setValue(0);
    const int narrow = grid().verticalHeader()->width();
    grid().setCurrentIndex(model().index(0, 0));
    QTest::keyClick(&grid(), Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    ASSERT_EQ(grid().currentIndex().siblingAtColumn(0).data().toString(), "1000000");
    ASSERT_GT(grid().verticalHeader()->width(), narrow) << "the row numbers did not get longer";
    expectLastColumnReachable("after Ctrl+End");

    // Back at the start the header narrows again, and every column can still be reached.
    QTest::keyClick(&grid(), Qt::Key_Home, Qt::ControlModifier);
    expectLastColumnReachable("after Ctrl+Home");
}

TEST_F(ReachableColumnsTest, WideningAColumnOrTheRowNumbersKeepsEveryColumnReachable) {
    grid().horizontalHeader()->resizeSection(2, 300);
    expectLastColumnReachable("column b widened");
    grid().horizontalHeader()->resizeSection(lastColumn(), 400);
    expectLastColumnReachable("the last column widened");
    // The bar moves the window far down: longer numbers, a wider header.
    const int narrow = grid().verticalHeader()->width();
    model().countRows();
    QApplication::processEvents();
    grid().recordScrollBar()->setValue(999000);
    QApplication::processEvents();
    ASSERT_GT(grid().verticalHeader()->width(), narrow);
    expectLastColumnReachable("scrolled to row 999000");
}

}  // namespace
