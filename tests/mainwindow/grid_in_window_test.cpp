// The grid of an open table lies inside the window's inner area, above the status strip, so its
// scroll bars and the row the user moves to are on screen: a real SQLite table on a real window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QTest>

#include "grid/record_grid.h"
#include "tests/mainwindow/shown_window.h"
#include "tests/support/signed_in_window.h"
#include "tests/support/temp_sqlite.h"

namespace {

using testsupport::px;
using testsupport::pxY;

class GridInWindowTest : public ::testing::Test {
  protected:
    GridInWindowTest()
        : file(
              "create table WIDE (ID integer primary key, A text, B text, C text, D text, E text, F text);"
              "with recursive n(i) as (select 1 union all select i + 1 from n where i < 5000) "
              "insert into WIDE select i, 'alpha ' || i, 'beta ' || i, 'gamma ' || i, 'delta ' || i, "
              "'epsilon ' || i, 'zeta ' || i from n;",
              "kv.db") {
        session.signIn(file.path(), "kv");
        EXPECT_TRUE(session.openTable("WIDE   (Table)"));
    }

    frmMain_2& window() { return *session.window; }
    QTableView& grid() { return *window().DBGrid1; }

    // The grid's edges: left and top at their design place, right at the inner width, bottom where
    // the status strip begins.
    void expectInside() {
        const QRect inner = window().inner()->rect();
        const QRect status = window().sbStatusBar->geometry();
        EXPECT_EQ(grid().x(), px(4440));
        EXPECT_EQ(grid().y(), pxY(2520));
        EXPECT_EQ(grid().geometry().right(), inner.right());
        EXPECT_EQ(grid().geometry().bottom() + 1, status.top());
        EXPECT_FALSE(grid().geometry().intersects(status)) << "the status strip draws over the grid";
        // What the user reaches the last rows and columns with is inside the window too.
        for (const QScrollBar* bar : grid().findChildren<QScrollBar*>()) {
            if (!bar->isVisible()) continue;
            const QRect onInner(bar->mapTo(window().inner(), QPoint()), bar->size());
            EXPECT_TRUE(inner.contains(onInner)) << bar->orientation();
            EXPECT_LE(onInner.bottom(), status.top() - 1);
        }
    }

    testsupport::TempSqlite file;
    testsupport::SignedInWindow session;
};

TEST_F(GridInWindowTest, EveryResizeKeepsTheGridAboveTheStatusStrip) {
    const QSize sizes[] = {{900, 700}, {1600, 1200}, {640, 480}, {420, 300}};
    for (const QSize& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        window().resize(size);
        expectInside();
    }
}

// Where Ctrl+End leaves the grid, its rows on show and both scroll bars lie inside the window,
// above the status strip.
TEST_F(GridInWindowTest, AfterCtrlEndTheGridsRowsAndScrollBarsAreOnScreen) {
    window().resize(1000, 700);
    QApplication::processEvents();
    grid().setFocus();
    QTest::keyClick(&grid(), Qt::Key_End, Qt::ControlModifier);
    QApplication::processEvents();
    const QModelIndex current = grid().currentIndex();
    ASSERT_TRUE(current.isValid());
    EXPECT_EQ(grid().model()->index(current.row(), 0).data().toLongLong(), 5000);
    const QWidget* rows = grid().viewport();
    // The row moved to is on show, not only named in the caption.
    const QRect shown = grid().visualRect(current);
    EXPECT_TRUE(shown.top() >= 0 && shown.bottom() < rows->height())
        << "current row at y " << shown.y() << " of " << rows->height();
    const int rowsBottom = rows->mapTo(window().inner(), QPoint(0, rows->height())).y();
    EXPECT_LE(rowsBottom, window().sbStatusBar->y());
    EXPECT_TRUE(grid().horizontalScrollBar()->isVisible()) << "seven columns are wider than the grid";
    int bars = 0;
    for (const QScrollBar* bar : grid().findChildren<QScrollBar*>()) bars += bar->isVisible() ? 1 : 0;
    EXPECT_GE(bars, 2) << "a bar across and a bar down";
    expectInside();
}

TEST_F(GridInWindowTest, MovingTheSplitLeavesTheGridInside) {
    window().resize(1200, 800);
    for (const double split : {1500.0, 3000.0, 9000.0, 4320.0}) {
        SCOPED_TRACE(split);
        window().SizeControls(split);
        expectInside();
    }
}

}  // namespace
