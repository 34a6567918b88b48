// A node wider than the tree is reached by scrolling sideways, and its whole text is its tool tip:
// the real tree of a shown main window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <QTreeView>

#include "schema/node_store.h"
#include "tests/mainwindow/shown_window.h"

namespace {

// The fixture fills a shown window's tree with a root, a short child and one far wider than the
// tree. The tests then look at the same nodes from two sides: through the view, by its scroll bar,
// cell geometry and help event, and through the model, by index().
class TreeTextTest : public testsupport::ShownWindowTest {
  protected:
    void SetUp() override {
        window = open();
        schema::NodeStore& nodes = *window->tvTreeViewNodes;
        root = nodes.addRoot("kolva");
        shortNode = nodes.addChild(root, "ENAME   VARCHAR2(10)");
        longNode = nodes.addChild(root, kLong);
        // Both children hang below the root, so they have no cell on the screen until it is
        // expanded. Handling the events afterwards lets the view finish its layout before a test
        // measures it.
        window->tvTreeView->expandAll();
        QApplication::processEvents();
    }

    QModelIndex index(int node) const { return window->tvTreeViewNodes->indexOf(node); }

    static inline const std::string kLong =
        "FileName   /home/someone/.local/share/kestrivane/archive/2026/december/a-rather-long-folder-name/"
        "kolva-with-a-long-name.sqlite3 (the end)";
    std::unique_ptr<frmMain_2> window;
    int root = 0;
    int shortNode = 0;
    int longNode = 0;
};

TEST_F(TreeTextTest, ALongNodeIsReachedByScrollingSidewaysAndDrawnWhole) {
    QTreeView& tree = *window->tvTreeView;
    const QString text = QString::fromStdString(kLong);
    const int textWidth = tree.fontMetrics().horizontalAdvance(text);
    ASSERT_GT(textWidth, tree.viewport()->width()) << "the node must be wider than the tree";

    QScrollBar* bar = tree.horizontalScrollBar();
    // The view works out its scroll bars when it lays itself out, which may come later, so the bar
    // is waited for.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->isVisible(); }));
    EXPECT_GT(bar->maximum(), 0);
    // The column holds the whole text, so nothing is elided.
    EXPECT_GE(tree.columnWidth(0), textWidth + tree.indentation());

    bar->setValue(bar->maximum());
    QApplication::processEvents();
    const QRect cell = tree.visualRect(index(longNode));
    EXPECT_LE(cell.right(), tree.viewport()->width()) << "the end of the text can be scrolled to";
    // The cell's end must also lie within one indentation of the viewport's right edge, so the
    // column isn't so wide that scrolling ends in empty space.
    EXPECT_GE(cell.right() + 1, tree.viewport()->width() - tree.indentation());
}

TEST_F(TreeTextTest, EveryNodesToolTipIsItsWholeText) {
    for (const int node : {root, shortNode, longNode})
        EXPECT_EQ(index(node).data(Qt::ToolTipRole).toString().toStdString(),
                  window->tvTreeViewNodes->text(node));
    EXPECT_FALSE(window->tvTreeViewNodes->index(0, 0).parent().isValid());

    // As the user sees it: resting the pointer on the node.
    QTreeView& tree = *window->tvTreeView;
    const QRect cell = tree.visualRect(index(longNode));
    const QPoint at = cell.topLeft() + QPoint(20, cell.height() / 2);
    // The viewport receives an item view's help events, so the point is in its coordinates, with
    // the global one for placing the tip.
    QHelpEvent help(QEvent::ToolTip, at, tree.viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree.viewport(), &help);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text().toStdString(), kLong);
    // The tool tip belongs to the whole application and would otherwise still be showing in the
    // next test.
    QToolTip::hideText();
}

}  // namespace
