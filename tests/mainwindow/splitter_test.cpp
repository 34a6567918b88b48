// The pane layout of the shown window: resizing, the minimum width, and dragging the splitter with
// the mouse through the window, as a user would.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenuBar>
#include <QTableView>
#include <QTreeView>

#include "mainwindow/splitter_image.h"
#include "tests/mainwindow/shown_window.h"

namespace {

using testsupport::outerTwips;
using testsupport::px;
using testsupport::pxY;

// Each test starts from a newly shown window and drives it by resizing, by SizeControls, by mouse
// events or signals, or by keys, then compares the panes with expectLaidOutAt. A move has three
// stages that the tests check apart: starting it sets SplitterMoving and shows picSplitter, moving
// shifts that bar alone, and ending it hides the bar and, unless cancelled, lays the panes out
// from where the bar stood. Expected places are given in twips and turned into pixels by px and
// pxY.
class SplitterTest : public testsupport::ShownWindowTest {
  protected:
    void SetUp() override { window = open(); }

    // The layout every resize and release must leave, for a split at `split` pixels.
    void expectLaidOutAt(int split) const {
        // The tree starts at 120 twips but is as wide as the split, so it runs 120 twips past the
        // image's left edge. The image is 150 twips wide, which leaves a strip of 30 twips to the
        // right of the tree.
        EXPECT_EQ(window->tvTreeView->x(), px(120));
        EXPECT_EQ(window->tvTreeView->width(), split);
        EXPECT_EQ(window->imgSplitter->x(), split);
        EXPECT_EQ(window->lblTitle0->width(), window->tvTreeView->width());
        EXPECT_EQ(window->tvTreeView->y(), window->picTitles->height());
        const int innerHeight = window->inner()->height();
        // The tree takes what the two strips leave: the inner height less the bottom of the titles
        // and the height of the status strip. With strips of 300 and 270 twips, 570 twips are
        // never the tree's.
        EXPECT_EQ(window->tvTreeView->height(),
                  innerHeight -
                      (window->picTitles->y() + window->picTitles->height() + window->sbStatusBar->height()));
        EXPECT_EQ(window->imgSplitter->y(), window->tvTreeView->y());
        EXPECT_EQ(window->imgSplitter->height(), window->tvTreeView->height());
        EXPECT_EQ(window->imgSplitter->width(), px(150));
        // The strips keep to their edges across the whole inner width.
        EXPECT_EQ(window->picTitles->geometry(), QRect(0, 0, window->inner()->width(), pxY(300)));
        EXPECT_EQ(window->sbStatusBar->geometry(),
                  QRect(0, innerHeight - pxY(270), window->inner()->width(), pxY(270)));
    }

    // A point of the splitter image in the window, inside the strip the tree leaves uncovered.
    QPoint onSplitter() const {
        // QRect::right() is the last column inside the rectangle, so one more is the first column
        // past the tree. Taking off the image's x turns it into a column of the image, which mapTo
        // then expects.
        const int x = window->tvTreeView->geometry().right() + 1 - window->imgSplitter->x();
        return window->imgSplitter->mapTo(window.get(), QPoint(x, window->imgSplitter->height() / 2));
    }

    // Mouse events sent to the QWindow are handed on by Qt to the widget under the point or to the
    // one holding the mouse, so overlaps and grabs count as they do for a user. The handle exists
    // only once the window has been created natively, which showing it does.
    QWindow* handle() const { return window->windowHandle(); }

    // Assigning a new window destroys the one before, so widget pointers and the handle must be
    // fetched again after each open().
    std::unique_ptr<frmMain_2> window;
};

// At 6500 twips the right margin would allow a split up to 6500 - 1500 = 5000, so the design's
// 4320 stands unchanged.
TEST_F(SplitterTest, FirstShowingSplitsAtTheImagesDesignEdge) {
    EXPECT_EQ(window->frameGeometry().width(), px(6500));
    expectLaidOutAt(px(4320));
    EXPECT_FALSE(window->picSplitter->isVisible());
    EXPECT_FALSE(window->SplitterMoving);
}

// The split stays at 4320 while 1500 twips remain to its right. A width of 9000 would allow 7500,
// so nothing moves; a width of 5000 allows only 3500, so the split is pulled in.
TEST_F(SplitterTest, ResizingKeepsTheMinimumWidthAndTheRightMargin) {
    const struct {
        const char* what;
        double outerWidth;     // twips the user asks for
        double expectedOuter;  // twips the window keeps
        bool splitFromRight;   // the split is W - 1500 rather than the design 4320
    } cases[] = {
        {"wider keeps the split", 9000, 9000, false},       {"narrower pulls the split in", 5000, 5000, true},
        {"below the minimum snaps back", 2000, 3000, true}, {"just below the minimum", 2985, 3000, true},
        {"exactly the minimum", 3000, 3000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window = open();  // a fresh split at 4320 for each case
        setOuterWidthPixels(*window, px(c.outerWidth));
        const int outer = window->frameGeometry().width();
        EXPECT_EQ(outer, px(c.expectedOuter));
        // The expected split is worked out from the whole pixels the window really got, turned
        // back into twips, so that it is rounded from the same width the layout had to work with.
        const int split = c.splitFromRight ? px(outerTwips(outer) - 1500.0f) : px(4320);
        expectLaidOutAt(split);
        // At the minimum width the two margins meet: 3000 - 1500 is also the least left part,
        // 1500, so the split has just one place to be.
        if (c.expectedOuter == 3000) {
            EXPECT_EQ(window->tvTreeView->width(), px(1500));
        }
    }
}

// SizeControls takes the wanted split in twips and holds it between 1500 and the outer width less
// 1500. In a window of 6500 twips, 1499 becomes 1500, 2400 stays and 6500 becomes 5000.
TEST_F(SplitterTest, SizeControlsLimitsTheSplitItIsGiven) {
    const float outer = outerTwips(window->frameGeometry().width());
    const struct {
        double x;
        double split;
    } cases[] = {
        {0, 1500},
        {1499, 1500},
        {1500, 1500},
        {2400, 2400},
        {outer - 1500.0, outer - 1500.0},
        {outer, outer - 1500.0},
        {-7000, 1500},
    };
    // One window serves all the cases, so the result must come from the given x alone and not from
    // the split the case before left behind.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        window->SizeControls(c.x);
        expectLaidOutAt(px(c.split));
    }
}

TEST_F(SplitterTest, TheGridIsLaidOutOnlyWhileVisible) {
    const QRect design = window->DBGrid1->geometry();
    setOuterWidthPixels(*window, px(8000));
    EXPECT_EQ(window->DBGrid1->geometry(), design) << "hidden: resizing leaves it alone";

    // Opening a table shows the grid without laying it out; the next resize does.
    window->DBGrid1->show();
    EXPECT_EQ(window->DBGrid1->geometry(), design);
    // The width has to differ from the 8000 set before, since Qt sends no resize event for an
    // unchanged size and the grid would keep its design geometry.
    setOuterWidthPixels(*window, px(9000));
    // It ends at the inner area's right edge and where the status strip begins.
    EXPECT_EQ(window->DBGrid1->x(), px(4440));
    // The grid's top is a fixed 2520 twips from the top of the inner area, so a resize changes its
    // height only through the bottom edge.
    EXPECT_EQ(window->DBGrid1->y(), pxY(2520));
    // right() and bottom() name the last pixel inside, hence the - 1 against the inner width here
    // and against the top of the status strip below.
    EXPECT_EQ(window->DBGrid1->geometry().right(), window->inner()->width() - 1);
    EXPECT_EQ(window->DBGrid1->geometry().bottom(), window->sbStatusBar->y() - 1);
}

// Two pairs of limits apply in turn: the bar may go within 500 twips of either side, but the
// layout keeps 1500. In a window of 6500 twips a drag to the far right stops the bar at 6000, and
// the release then puts the split at 5000.
TEST_F(SplitterTest, DragsStopAtTheDragMarginsAndTheReleaseLaysOutWithinTheLayoutMargins) {
    const struct {
        const char* what;
        Qt::MouseButton button;
        bool toRight;
    } cases[] = {
        {"far left", Qt::LeftButton, false},
        {"far right", Qt::LeftButton, true},
        {"any button drags", Qt::RightButton, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        window = open();
        QWidget* bar = window->picSplitter;
        QTest::mousePress(handle(), c.button, {}, onSplitter());
        ASSERT_TRUE(window->SplitterMoving);
        EXPECT_TRUE(bar->isVisible());
        // The bar is half as wide as the image, 75 twips against 150, and 20 twips shorter, so its
        // height is worked out in twips before it goes back to pixels.
        EXPECT_EQ(bar->geometry(), QRect(window->imgSplitter->x(), window->imgSplitter->y(), px(75),
                                         pxY(platform::toTwipsY(window->imgSplitter->height()) - 20)));
        // childAt returns the topmost visible child, so this fails if the bar is shown but left
        // beneath the tree or the image.
        EXPECT_EQ(window->inner()->childAt(bar->geometry().center()), bar) << "the bar lies over everything";

        // The pointer leaves the image and the window: the image keeps the mouse.
        const int far = c.toRight ? window->width() + 300 : -300;
        // A pointer 300 pixels outside the window lies past both drag margins wherever the image
        // was grabbed, so the bar must stand exactly on the margin.
        const QPoint pointer(far, onSplitter().y());
        QTest::mouseMove(handle(), pointer);
        const float outer = outerTwips(window->frameGeometry().width());
        EXPECT_EQ(bar->x(), c.toRight ? px(outer - 500.0f) : px(500));
        EXPECT_EQ(window->tvTreeView->width(), px(4320)) << "nothing moves before the release";

        QTest::mouseRelease(handle(), c.button, {}, pointer);
        EXPECT_FALSE(window->SplitterMoving);
        EXPECT_FALSE(bar->isVisible());
        expectLaidOutAt(c.toRight ? px(outer - 1500.0f) : px(1500));
    }
}

TEST_F(SplitterTest, ReleaseWithoutMovingChangesNothingAndMovingWithoutPressingDoesNothing) {
    const QRect tree = window->tvTreeView->geometry();
    const QRect image = window->imgSplitter->geometry();

    // Without a press, passing over the image and then going far to the left must neither show the
    // bar nor start a move.
    QTest::mouseMove(handle(), onSplitter() + QPoint(0, 3));
    QTest::mouseMove(handle(), QPoint(5, onSplitter().y()));
    EXPECT_FALSE(window->picSplitter->isVisible());
    EXPECT_FALSE(window->SplitterMoving);

    // A click is a whole drag with no travel, so an offset between the pointer and the bar would
    // show here as panes that have shifted.
    QTest::mousePress(handle(), Qt::LeftButton, {}, onSplitter());
    QTest::mouseRelease(handle(), Qt::LeftButton, {}, onSplitter());
    EXPECT_EQ(window->tvTreeView->geometry(), tree);
    EXPECT_EQ(window->imgSplitter->geometry(), image);
    EXPECT_FALSE(window->picSplitter->isVisible());
}

TEST_F(SplitterTest, TheBarFollowsThePointerBetweenTheMargins) {
    auto* image = window->imgSplitter;
    // Grabbed at its left edge, so the bar's left edge is the pointer's.
    emit image->mouseDown(Qt::LeftButton, {}, 0, 0);
    // The signals give x from the image's left edge, so the bar is expected at left + x. With left
    // at 4320, x = 600 gives 4920, x = 500 - 4320 lands just on the margin, and x = -4320 would
    // give 0 and is held at 500.
    const float left = static_cast<float>(platform::toTwipsX(image->x()));
    const float outer = outerTwips(window->frameGeometry().width());
    const struct {
        float x;  // twips from the image's left edge
        float barLeft;
    } cases[] = {
        {-900, left - 900}, {600, left + 600},           {500 - left, 500}, {outer - 500 - left, outer - 500},
        {-left, 500},       {outer - left, outer - 500},
    };
    for (const auto& c : cases) {
        // The image stays where it is during the drag, so every x is measured from the same origin
        // and the cases don't add up.
        emit image->mouseMove(Qt::LeftButton, {}, c.x, 0);
        EXPECT_EQ(window->picSplitter->x(), px(c.barLeft)) << c.x;
    }
    // The release reports x = 0, yet the split ends at the right limit: the layout goes by the
    // bar's last place, outer - 500, and not by the position given with the release.
    emit image->mouseUp(Qt::LeftButton, {}, 0, 0);
    expectLaidOutAt(px(outer - 1500.0f));
}

// Every column of the splitter image, over the tree or over the grid, is the image's: it shows the
// west-east pointer and starts the drag.
TEST_F(SplitterTest, TheImagesWholeWidthTakesTheMouseAboveTheTreeAndTheGrid) {
    window->DBGrid1->show();
    // With the split at 4320 the image spans 4320 to 4470 twips, the tree ends at 4440 and the
    // grid begins there, so each column of the image has a pane to compete with.
    window->SizeControls(4320);
    auto* image = window->imgSplitter;
    ASSERT_EQ(image->width(), px(150));
    ASSERT_TRUE(image->geometry().intersects(window->DBGrid1->geometry()))
        << "the grid's design left edge lies under the image";
    const int y = image->height() / 2;
    for (int x = 0; x < image->width(); ++x) {
        SCOPED_TRACE(x);
        const QPoint point = image->mapTo(window->inner(), QPoint(x, y));
        // childAt takes a point in inner's coordinates and gives the topmost visible child, so a
        // pane raised above the image would be found here in the columns it covers.
        QWidget* under = window->inner()->childAt(point);
        EXPECT_EQ(under, image) << (under ? under->objectName().toStdString() : "nothing");
        EXPECT_EQ(image->cursor().shape(), Qt::SizeHorCursor);
    }
    // The first, middle and last columns are also pressed through the window. As the pointer
    // doesn't travel, the split must still be 4320 after each release, even from the last column.
    for (const int x : {0, image->width() / 2, image->width() - 1}) {
        SCOPED_TRACE(x);
        const QPoint point = image->mapTo(window.get(), QPoint(x, y));
        QTest::mousePress(handle(), Qt::LeftButton, {}, point);
        EXPECT_TRUE(window->SplitterMoving);
        EXPECT_TRUE(window->picSplitter->isVisible());
        QTest::mouseRelease(handle(), Qt::LeftButton, {}, point);
        EXPECT_FALSE(window->SplitterMoving);
        expectLaidOutAt(px(4320));
    }
}

// Wherever the image is grabbed, the split moves by exactly as far as the pointer does.
TEST_F(SplitterTest, AGrabMovesTheSplitOnlyAsFarAsThePointer) {
    auto* image = window->imgSplitter;
    const int y = image->height() / 2;
    // Kept in pixels and carried through the loops, because every drag starts where the last one
    // ended. Each grab adds 3 - 5 = -2, so four grabs end 8 pixels to the left, far from the
    // margins.
    int split = px(4320);
    for (const int grab : {0, 4, 8, image->width() - 1}) {
        for (const int by : {3, -5}) {
            SCOPED_TRACE(std::to_string(grab) + " by " + std::to_string(by));
            const QPoint start = image->mapTo(window.get(), QPoint(grab, y));
            QTest::mousePress(handle(), Qt::LeftButton, {}, start);
            QTest::mouseMove(handle(), start + QPoint(by, 0));
            // The bar keeps the distance between the pointer and the image's edge: grabbed at
            // column 8 and moved by 3, it stands at split + 3 and not at split + 11.
            EXPECT_EQ(window->picSplitter->x(), split + by) << "the bar jumps on the grab";
            QTest::mouseRelease(handle(), Qt::LeftButton, {}, start + QPoint(by, 0));
            split += by;
            expectLaidOutAt(split);
        }
    }
}

// View > Move Splitter: the arrows move the bar, Enter places it, Escape leaves it where it was.
TEST_F(SplitterTest, TheSplitMovesFromTheKeyboard) {
    QAction* move = window->findChild<QAction*>(QStringLiteral("mnuViewMoveSplitter"));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->text(), QStringLiteral("Move S&plitter"));
    // Its access key is its own among the View menu's items.
    QStringList keys;
    // Items without an ampersand, such as separators, give no key, and one at the very end of a
    // text has no letter after it. The letters are compared in lower case, as access keys ignore
    // case.
    for (const QAction* item : window->mnuView->actions()) {
        const QString text = item->text();
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        if (amp >= 0 && amp + 1 < text.size()) keys << text.at(amp + 1).toLower();
    }
    // removeDuplicates returns how many entries it took out, so 0 means that no two items share a
    // key.
    EXPECT_EQ(keys.removeDuplicates(), 0) << keys.join(QLatin1Char(',')).toStdString();

    QWidget* bar = window->picSplitter;
    const int split = px(4320);
    const int step = px(150);

    move->trigger();
    EXPECT_TRUE(window->SplitterMoving);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->x(), split);
    // The focus may arrive only after events have been handled. The keys below go to whichever
    // widget has it, so sending them sooner could miss the bar.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == bar; }));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    // Two steps right and one left make one step of 150 twips, so the bar stands at 4320 + 150 =
    // 4470.
    EXPECT_EQ(bar->x(), split + step);
    EXPECT_EQ(window->tvTreeView->width(), split) << "nothing moves before Enter";
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(window->SplitterMoving);
    EXPECT_FALSE(bar->isVisible());
    expectLaidOutAt(split + step);
    EXPECT_EQ(QApplication::focusWidget(), window->tvTreeView) << "the focus goes back where it was";

    // Escape leaves the split where it was.
    move->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == bar; }));
    for (int i = 0; i < 5; ++i) QTest::keyClick(bar, Qt::Key_Left);
    // The move began at the placed split, one step right of 4320, so five steps left put the bar
    // four steps left of it, at about 3720 twips.
    EXPECT_EQ(bar->x(), split + step - 5 * step);
    QTest::keyClick(bar, Qt::Key_Escape);
    EXPECT_FALSE(window->SplitterMoving);
    EXPECT_FALSE(bar->isVisible());
    expectLaidOutAt(split + step);

    // The bar stops at the drag margins; placed there, the layout margins hold.
    move->trigger();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == bar; }));
    // A hundred steps of 150 twips are 15000, far more than the way to the left edge, so the bar
    // has to be held at its margin.
    for (int i = 0; i < 100; ++i) QTest::keyClick(bar, Qt::Key_Left);
    EXPECT_EQ(bar->x(), px(500));
    // Key_Enter is the keypad's key and Key_Return, used above, the main one; both place the bar.
    // The 500 it stands at is then raised to the layout's 1500.
    QTest::keyClick(bar, Qt::Key_Enter);
    expectLaidOutAt(px(1500));
}

TEST_F(SplitterTest, TooLowAnInnerAreaLeavesTheTreeItsHeight) {
    // First a low window that still has room for a short tree.
    const int menu = window->menuBar()->height();
    // The menu and the two strips, 570 twips together, take their share first, so the 40 pixels
    // added here are just what the tree gets.
    window->resize(window->width(), menu + pxY(570) + 40);
    const int height = window->tvTreeView->height();
    ASSERT_EQ(height, 40);
    // Each of these leaves the tree less than nothing, -1 pixel in the first case. The height is
    // then not set at all, and the 40 pixels from before stay.
    for (const int inner : {pxY(570) - 1, 20, 0}) {
        SCOPED_TRACE(inner);
        window->resize(window->width(), menu + inner);
        EXPECT_EQ(window->tvTreeView->height(), height);
        EXPECT_EQ(window->imgSplitter->height(), height);
        EXPECT_EQ(window->tvTreeView->width(), px(4320)) << "the other steps still run";
    }
    // Once there is room again the height follows the window, so the one kept before was not
    // frozen.
    window->resize(window->width(), menu + pxY(570) + 90);
    EXPECT_EQ(window->tvTreeView->height(), 90);
    EXPECT_EQ(window->imgSplitter->height(), 90);
}

TEST_F(SplitterTest, AMinimizedWindowKeepsItsWidthAndIsLaidOutAgainWhenRestored) {
    window->setWindowState(Qt::WindowMinimized);
    setOuterWidthPixels(*window, px(2000));
    EXPECT_EQ(window->frameGeometry().width(), px(2000)) << "its size cannot be set while minimized";
    // The minimum of 3000 isn't enforced while minimized, so the margins cross: 2000 - 1500 = 500
    // lies below the left margin of 1500. The right margin wins.
    EXPECT_EQ(window->imgSplitter->x(), px(outerTwips(px(2000)) - 1500.0f));
    EXPECT_LT(window->imgSplitter->x(), px(1500));

    window->setWindowState(Qt::WindowNoState);
    setOuterWidthPixels(*window, px(6500));
    // The layout starts from where the image stands, at 500, and raises it to 1500. It doesn't go
    // back to the 4320 from before the window was minimized.
    expectLaidOutAt(px(1500));
}

}  // namespace
