// The main window's controls, pictures, focus order and menus, as real widgets on the offscreen platform.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include "grid/data_control.h"
#include "grid/record_set_model.h"
#include "mainwindow/frmMain_2.h"
#include "mainwindow/splitter_image.h"

namespace {

// Checks the main window first as constructed, then as a shown window driven by key events. The
// static tests walk tables of expected names, places, captions and colours and compare them with
// widgets found by object name or through the window's members. The fixture builds a new window
// for each test, so focus, layout and open menus do not carry over. Tests of stacking, focus and
// menus call show() and wait for exposure or activation before they probe or type, because those
// answers depend on a window that is really on the screen.
struct ControlCase {
    const char* name;
    // Compared through QObject::inherits, which goes by class name up the inheritance chain, so a
    // subclass of QFrame also passes as "QFrame".
    const char* kind;
    // Counted from the parent widget, as geometry() reports it: the label's {8, 1} starts at the
    // corner of picTitles, the other places at the corner of the inner widget.
    QRect pixels;  // the design place on the offscreen screen, at 15 twips a pixel (8400 twips: 560)
    bool visible;
};

// The design table: every control, where it starts and whether it shows.
const ControlCase kControls[] = {
    {"Cmd_RBK", "QPushButton", {560, 128, 113, 33}, true},
    {"Cmd_Cmt", "QPushButton", {424, 128, 105, 33}, true},
    {"CMD_Sub", "QPushButton", {304, 128, 105, 33}, true},
    {"CMD_Ref", "QPushButton", {568, 88, 65, 33}, true},
    {"CMD_upd", "QPushButton", {480, 88, 65, 33}, true},
    {"CMD_Del", "QPushButton", {408, 88, 57, 33}, true},
    {"Cmd_insert", "QPushButton", {320, 88, 57, 33}, true},
    {"DBGrid1", "QTableView", {296, 168, 377, 217}, false},
    {"tvTreeView", "QTreeView", {8, 56, 265, 345}, true},
    {"tbToolBar", "QFrame", {0, 20, 685, 28}, false},
    {"VEXDC1", "DataControl", {376, 56, 201, 25}, false},
    {"picSplitter", "QFrame", {280, 56, 4, 320}, false},
    {"picTitles", "QFrame", {0, 0, 685, 20}, true},
    {"lblTitle(0)", "QLabel", {8, 1, 134, 18}, true},
    {"sbStatusBar", "QFrame", {0, 457, 685, 18}, true},
    {"dlgCommonDialog", "QFrame", {116, 90, 80, 32}, true},
    {"imlIcons", "QFrame", {116, 90, 80, 32}, true},
    {"imgSplitter", "SplitterImage", {288, 416, 10, 31}, true},
};

class MainFormTest : public ::testing::Test {
  protected:
    // Constructed but not shown. A test that needs layout, exposure or focus has to call show()
    // itself.
    frmMain_2 window;
};

TEST_F(MainFormTest, EveryControlHasItsNameKindDesignPlaceAndVisibility) {
    EXPECT_EQ(window.windowTitle(), "kestrivane");
    EXPECT_EQ(window.centralWidget(), window.inner());
    // The table's pixels hold only at this density: 1440 twips an inch over 96 pixels an inch is
    // 15 twips a pixel.
    ASSERT_EQ(QGuiApplication::primaryScreen()->logicalDotsPerInchX(), 96);
    // Before the first showing nothing has been laid out: everything sits at its design place.
    for (const ControlCase& c : kControls) {
        SCOPED_TRACE(c.name);
        // The search goes through all descendants, so it also finds the label inside picTitles;
        // the parent check at the end of the loop tells the nesting apart.
        auto* control = window.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->inherits(c.kind)) << control->metaObject()->className();
        EXPECT_EQ(control->geometry(), c.pixels);
        // isHidden() gives the widget's own flag. isVisible() would be false for every control
        // here, as the window has not been shown.
        EXPECT_EQ(!control->isHidden(), c.visible);
        QWidget* const container =
            std::string_view(c.name) == "lblTitle(0)" ? window.picTitles : window.inner();
        EXPECT_EQ(control->parentWidget(), container);
    }
    // The members are the controls found by name.
    EXPECT_EQ(window.lblTitle0, window.findChild<QLabel*>("lblTitle(0)"));
    EXPECT_EQ(window.imgSplitter, window.findChild<SplitterImage*>("imgSplitter"));
    EXPECT_FALSE(window.SplitterMoving);
}

TEST_F(MainFormTest, ControlSettings) {
    const std::pair<QPushButton*, const char*> buttons[] = {
        {window.Cmd_RBK, "Rollback Transcation"},
        {window.Cmd_Cmt, "Commit Transcation"},
        {window.CMD_Sub, "Begin Transcation"},
        {window.CMD_Ref, "refresh"},
        {window.CMD_upd, "Update"},
        {window.CMD_Del, "Delete"},
        {window.Cmd_insert, "Insert"},
    };
    for (const auto& [button, caption] : buttons) {
        SCOPED_TRACE(caption);
        EXPECT_EQ(button->text(), caption);
        EXPECT_FALSE(button->isDefault());
        EXPECT_FALSE(button->autoDefault());
        EXPECT_TRUE(button->isEnabled());
    }

    EXPECT_EQ(window.lblTitle0->text(), " TreeView:");
    EXPECT_EQ(window.lblTitle0->frameShape(), QFrame::Box);
    EXPECT_EQ(window.lblTitle0->lineWidth(), 1);

    auto* bar = qobject_cast<QFrame*>(window.picSplitter);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->frameShape(), QFrame::NoFrame);
    // A child widget fills itself with its palette's Window colour only when this flag is set, so
    // the flag and the grey are checked together.
    EXPECT_TRUE(bar->autoFillBackground());
    EXPECT_EQ(bar->palette().color(QPalette::Window), QColor(128, 128, 128));
    EXPECT_EQ(qobject_cast<QFrame*>(window.picTitles)->frameShape(), QFrame::NoFrame);
    EXPECT_NE(qobject_cast<QFrame*>(window.dlgCommonDialog)->frameShape(), QFrame::NoFrame);
    EXPECT_NE(qobject_cast<QFrame*>(window.imlIcons)->frameShape(), QFrame::NoFrame);
    EXPECT_TRUE(window.imlIcons->autoFillBackground());
    // With the fill switched on, this role picks the colour: the palette's Base, the background of
    // entry fields, instead of the usual Window.
    EXPECT_EQ(window.imlIcons->backgroundRole(), QPalette::Base);

    EXPECT_EQ(window.imgSplitter->cursor().shape(), Qt::SizeHorCursor);
    // Without a fill of its own, the picture lets what lies behind it show wherever it paints
    // nothing.
    EXPECT_FALSE(window.imgSplitter->autoFillBackground());

    // The same pointer, not an equal model: the grid shows the data control's own model directly.
    EXPECT_EQ(window.DBGrid1->model(), window.VEXDC1->model());
    // The triggers are a set of flags; this asks for the double click alone and lets others be set
    // beside it.
    EXPECT_TRUE(window.DBGrid1->editTriggers() & QAbstractItemView::DoubleClicked);
    EXPECT_EQ(window.DBGrid1->verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_TRUE(window.tvTreeView->uniformRowHeights());
    EXPECT_TRUE(window.tvTreeView->isHeaderHidden());
}

TEST_F(MainFormTest, TheTwoEmptyBoxesLieBeneathTheTree) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The middle of the boxes' shared rectangle lies in the tree's area: the tree is found there.
    const QPoint middle = window.dlgCommonDialog->geometry().center();
    // childAt() takes a point in the inner widget's coordinates, which is what geometry() of its
    // direct children uses, and returns the topmost child there. From the design places the centre
    // is (155, 105), inside the tree's 8..272 by 56..400. Both boxes have the same rectangle, so
    // one point serves for both.
    QWidget* top = window.inner()->childAt(middle);
    ASSERT_NE(top, nullptr);
    // An item view covers its middle with a viewport widget of its own, so the hit may be a
    // descendant of the tree and not the tree itself.
    EXPECT_TRUE(top == window.tvTreeView || window.tvTreeView->isAncestorOf(top))
        << top->objectName().toStdString();
    // isVisible() means shown along with its parents, not unobstructed, so it is true for boxes
    // that the tree covers.
    EXPECT_TRUE(window.dlgCommonDialog->isVisible());
    EXPECT_TRUE(window.imlIcons->isVisible());
    EXPECT_TRUE(window.sbStatusBar->isVisible());
}

TEST_F(MainFormTest, FocusChainFollowsTheTabOrder) {
    // The controls that take focus, in their tab order; the empty boxes take none.
    const QStringList order = {"DBGrid1", "tvTreeView", "Cmd_insert", "CMD_Del", "CMD_upd",
                               "CMD_Ref", "CMD_Sub",    "Cmd_Cmt",    "Cmd_RBK"};
    for (QWidget* box : {window.sbStatusBar, window.tbToolBar, window.picTitles, window.picSplitter,
                         window.dlgCommonDialog, window.imlIcons})
        EXPECT_EQ(box->focusPolicy(), Qt::NoFocus) << box->objectName().toStdString();
    // The chain also runs through widgets outside this list, such as viewports and the boxes; the
    // set filters them out while the chain keeps its order.
    const QSet<QString> named(order.begin(), order.end());
    QStringList chain;
    QWidget* const start = window.DBGrid1;
    QWidget* w = start;
    // The focus chain is a ring, so the walk ends when it comes back to the grid. The test stands
    // at the bottom so that the grid itself is recorded first. Hidden widgets belong to the ring
    // too, which is why DBGrid1 appears here but not in the keyboard part.
    do {
        if (named.contains(w->objectName())) chain << w->objectName();
        w = w->nextInFocusChain();
    } while (w != start);
    EXPECT_EQ(chain, order);

    // With the keyboard: the grid is hidden and the empty boxes take no focus.
    window.show();
    // Keyboard focus belongs to the active window; before activation QApplication::focusWidget()
    // can be null and the first key would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.tvTreeView->setFocus();
    // The same order begun after the tree, without the hidden grid; the last Tab wraps round to
    // the tree.
    const QStringList tabbing = {"Cmd_insert", "CMD_Del", "CMD_upd", "CMD_Ref",
                                 "CMD_Sub",    "Cmd_Cmt", "Cmd_RBK", "tvTreeView"};
    for (const QString& next : tabbing) {
        // Each Tab goes to whatever holds the focus now, so every step builds on the one before
        // and a wrong stop shows up at once.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), next);
    }
}

// The Parts' menus keep their items, texts and order; the commands added beside them live in Edit
// and Data, which sit between the Parts' menus and never take one of their access keys.
TEST_F(MainFormTest, MenusWithTheirCaptions) {
    const struct {
        QMenu* menu;
        const char* name;
        const char* caption;
        std::vector<std::pair<QAction*, std::pair<const char*, const char*>>> items;
    } menus[] = {
        {window.mnuFile, "mnuFile", "&File", {{window.mnuFileClose, {"mnuFileClose", "&Close"}}}},
        {window.mnuEdit, "mnuEdit", "&Edit", {}},
        {window.mnuView,
         "mnuView",
         "&View",
         {{window.SchemaObject, {"SchemaObject", "&Schema Object..."}},
          {window.mnuTableData, {"mnuTableData", "&Table Data..."}},
          {window.mnuViewMoveSplitter, {"mnuViewMoveSplitter", "Move S&plitter"}}}},
        {window.mnuData, "mnuData", "&Data", {}},
        {window.mnuHelp,
         "mnuHelp",
         "&Help",
         {{window.mnuHelpAbout, {"mnuHelpAbout", "&About kestrivane..."}}}},
    };
    QList<QAction*> bar;
    for (const auto& m : menus) {
        SCOPED_TRACE(m.name);
        ASSERT_NE(m.menu, nullptr);
        EXPECT_EQ(m.menu->objectName(), m.name);
        EXPECT_EQ(m.menu->title(), m.caption);
        bar << m.menu->menuAction();
        qsizetype last = -1;
        for (const auto& [action, text] : m.items) {
            ASSERT_NE(action, nullptr);
            EXPECT_EQ(action->objectName(), text.first);
            EXPECT_EQ(action->text(), text.second);
            // Ctrl+Q is the one key added beside a Part's item; the access keys stay as they are.
            EXPECT_EQ(action->shortcut(), action == window.mnuFileClose
                                              ? QKeySequence(QStringLiteral("Ctrl+Q"))
                                              : QKeySequence());
            EXPECT_FALSE(action->isCheckable());
            EXPECT_TRUE(action->isEnabled());
            EXPECT_TRUE(action->isVisible());
            const qsizetype at = m.menu->actions().indexOf(action);
            EXPECT_GT(at, last) << "the Parts' items keep their order";
            last = at;
        }
    }
    EXPECT_EQ(window.menuBar()->actions(), bar);
}

// Within the bar and within each menu no two entries share an access key, so an added command never
// takes a key from one of the Parts' entries.
TEST_F(MainFormTest, NoTwoEntriesShareAnAccessKey) {
    const auto keyOf = [](const QString& text) -> QChar {
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    const auto distinct = [&](const QList<QAction*>& actions, const QString& where) {
        QSet<QChar> seen;
        for (QAction* action : actions) {
            if (action->isSeparator()) continue;
            const QChar key = keyOf(action->text());
            if (key.isNull()) continue;
            EXPECT_FALSE(seen.contains(key)) << where.toStdString() << ": " << action->text().toStdString();
            seen.insert(key);
        }
    };
    distinct(window.menuBar()->actions(), QStringLiteral("menu bar"));
    for (QMenu* menu : {window.mnuFile, window.mnuEdit, window.mnuView, window.mnuData, window.mnuHelp})
        distinct(menu->actions(), menu->objectName());
    EXPECT_EQ(keyOf(window.mnuEdit->title()), QLatin1Char('e'));
    EXPECT_EQ(keyOf(window.mnuData->title()), QLatin1Char('d'));
}

// Alt with the menu's letter opens it; the item's letter then chooses the item.
TEST_F(MainFormTest, AccessKeysOpenTheMenusAndChooseTheItems) {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const struct {
        Qt::Key menuKey;
        QMenu* menu;
        Qt::Key itemKey;
        QAction* item;
    } cases[] = {
        {Qt::Key_V, window.mnuView, Qt::Key_S, window.SchemaObject},
        {Qt::Key_V, window.mnuView, Qt::Key_T, window.mnuTableData},
        {Qt::Key_V, window.mnuView, Qt::Key_P, window.mnuViewMoveSplitter},
        {Qt::Key_H, window.mnuHelp, Qt::Key_A, window.mnuHelpAbout},
        {Qt::Key_F, window.mnuFile, Qt::Key_C, window.mnuFileClose},  // last: it closes the window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item->objectName().toStdString());
        QSignalSpy chosen(c.item, &QAction::triggered);
        QTest::keyClick(&window, c.menuKey, Qt::AltModifier);
        QTRY_VERIFY(c.menu->isVisible());
        QTest::keyClick(c.menu, c.itemKey);
        QTRY_COMPARE(chosen.count(), 1);
        QTRY_VERIFY(!c.menu->isVisible());
        // Moving the split holds the keys until it is left.
        if (window.SplitterMoving) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(window.SplitterMoving);
    }
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainFormTest, ImageListHoldsTheThreeNodePictures) {
    ASSERT_EQ(window.imageList.count(), 3);
    // The sixteen basic colours. Every pixel has to be one of them, so smoothing or rescaling that
    // blends neighbouring colours would fail.
    const QSet<QRgb> sixteen = {
        qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
        qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
        qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
    const struct {
        // Numbers start at 1: with three pictures, 3 is the last and 4 gives a null picture.
        int number;
        QSize size;
        QRgb body;  // the colour most of the picture's inside is
    } cases[] = {
        {1, {17, 15}, qRgb(255, 255, 0)},
        {2, {18, 16}, qRgb(255, 255, 0)},
        {3, {16, 15}, qRgb(255, 255, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const QImage image = window.imageList.picture(c.number).toImage();
        ASSERT_EQ(image.size(), c.size);
        // Pixels are counted by colour. OR-ing in 0xff000000 sets the alpha byte to full, as
        // qRgb() does, so that only red, green and blue decide whether two values match.
        QHash<QRgb, int> counts;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
        for (auto it = counts.begin(); it != counts.end(); ++it)
            EXPECT_TRUE(sixteen.contains(it.key())) << it.key();
        EXPECT_EQ(image.pixel(0, 0) | 0xff000000u, qRgb(255, 255, 255));  // on white
        EXPECT_GT(counts.value(qRgb(128, 128, 128)), 8);                  // a grey outline or grey lines
        // A lower bound, not an exact count: more than 30 of, say, the first picture's 17 x 15 =
        // 255 pixels must have the body colour.
        EXPECT_GT(counts.value(c.body), 30);
    }
    // The closed folder has a dark shadow, the page a black outline, and the page's four text lines.
    const QImage closed = window.imageList.picture(1).toImage();
    // Column 16 is the last of the picture's 17, so this looks at its right edge.
    EXPECT_EQ(closed.pixel(16, 6) | 0xff000000u, qRgb(0, 0, 0));
    const QImage page = window.imageList.picture(3).toImage();
    // Counts rows with at least one grey pixel, however many they have. Grey must therefore occur
    // in the text lines alone for the total to be four.
    int greyRows = 0;
    for (int y = 0; y < page.height(); ++y) {
        bool grey = false;
        for (int x = 0; x < page.width(); ++x)
            grey |= (page.pixel(x, y) | 0xff000000u) == qRgb(128, 128, 128);
        greyRows += grey;
    }
    EXPECT_EQ(greyRows, 4);
    EXPECT_TRUE(window.imageList.picture(4).isNull());
}

}  // namespace
