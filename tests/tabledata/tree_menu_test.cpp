// The tree's context menu over a real SQLite schema: Copy Text and Copy Name put the node's text and
// its name on the clipboard, by the menu and by their keys; Table Data is offered on a table or a
// view and opens it.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTreeView>
#include <algorithm>

#include "tabledata/tree_menu.h"
#include "tests/support/signed_in_window.h"
#include "tests/support/temp_sqlite.h"

namespace {

// The table with a space in its name shows whether a name is taken from the node's object or cut
// out of its text: a cut at the space would give "order".
const char* const kSchema = R"sql(
    create table EMP (EMPNO integer primary key, ENAME text);
    insert into EMP values (7369, 'SMITH'), (7499, 'ALLEN');
    create view V1 as select ENAME from EMP;
    create table "order items" (id integer primary key, what text);
    insert into "order items" values (1, 'spanner');
)sql";

// Each test opens the menu with a simulated right-click, picks an item by its object name, and
// reads the result from the clipboard or the grid. The clipboard is shared by the whole program,
// so tests clear it before relying on it.
class TreeMenuTest : public ::testing::Test, public testsupport::SignedInWindow {
  protected:
    TreeMenuTest() : file(kSchema, "kv.db") {
        signIn(file.path(), "kv");
        dialogs->clear();
        // A node under a collapsed parent has no rectangle to click on, so all are expanded first.
        window->tvTreeView->expandAll();
        // Key presses and focus need an active window, which the test has to make so itself.
        QApplication::setActiveWindow(window.get());
    }
    ~TreeMenuTest() override { close(); }

    // Right-clicks the node and gives the menu that opens; the node becomes the current one.
    QMenu* menuOn(const std::string& text) {
        const QModelIndexList found = find(text);
        // ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // here and null is returned for the caller to assert on.
        EXPECT_EQ(found.size(), 1) << text;
        if (found.size() != 1) return nullptr;
        QTreeView& tree = *window->tvTreeView;
        // The rectangle depends on the scroll position, so scrolling has to come before measuring.
        tree.scrollTo(found.front());
        const QPoint at = tree.visualRect(found.front()).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree.viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree.viewport(), &event);
        EXPECT_EQ(tree.currentIndex(), found.front());
        // The menus are children of the tree, and one from an earlier click may still be among
        // them; only the visible one counts.
        for (QMenu* menu : tree.findChildren<QMenu*>(QStringLiteral("treeMenu")))
            if (menu->isVisible()) return menu;
        ADD_FAILURE() << "no menu on " << text;
        return nullptr;
    }
    static QStringList items(QMenu* menu) {
        QStringList names;
        for (QAction* action : menu->actions())
            if (!action->isSeparator()) names << action->objectName();
        return names;
    }
    // The item's text after the tab: the key it has.
    static QString keysOf(QMenu* menu, const char* name) {
        // A key can be given in two ways: as the action's own shortcut, which wins, or only as
        // text after a tab. With no tab the section is empty, so an item without a key gives an
        // empty string.
        for (QAction* action : menu->actions()) {
            if (action->objectName() != QLatin1String(name)) continue;
            if (!action->shortcut().isEmpty()) return action->shortcut().toString();
            return action->text().section(QLatin1Char('\t'), 1);
        }
        return {};
    }
    void choose(QMenu* menu, const char* name) {
        for (QAction* action : menu->actions()) {
            if (action->objectName() != QLatin1String(name)) continue;
            // The menu is hidden before the action runs, as when a user picks an item. Events
            // still waiting are then handled before the result is read.
            menu->hide();
            action->trigger();
            QApplication::processEvents();
            return;
        }
        ADD_FAILURE() << "no item " << name;
    }
    static QString clipboard() { return QGuiApplication::clipboard()->text(); }

    testsupport::TempSqlite file;
};

TEST_F(TreeMenuTest, CopyTextAndCopyNameOfEachKindOfNode) {
    struct Case {
        const char* node;
        const char* name;
    };
    const Case cases[] = {
        {"EMP   (Table)", "EMP"},
        {"V1   (View)", "V1"},
        {"order items   (Table)", "order items"},  // the object's own name, spaces and all
        {"kv", "kv"},                              // a root: the whole text
        {"SchemaName   main", "SchemaName"},       // a value node: the attribute
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        // Without this, text left by the previous case could pass for this one's.
        QGuiApplication::clipboard()->clear();
        QMenu* menu = menuOn(c.node);
        ASSERT_NE(menu, nullptr);
        choose(menu, "treeCopyText");
        EXPECT_EQ(clipboard(), QString::fromUtf8(c.node));
        // Choosing an item closed the menu, so it is opened again for the second one.
        menu = menuOn(c.node);
        ASSERT_NE(menu, nullptr);
        choose(menu, "treeCopyName");
        EXPECT_EQ(clipboard(), QString::fromUtf8(c.name));
    }
    EXPECT_TRUE(dialogs->messages().empty());
}

TEST_F(TreeMenuTest, TheKeysInTheMenuDoWhatTheItemsDo) {
    QMenu* menu = menuOn("order items   (Table)");
    ASSERT_NE(menu, nullptr);
    // The copy key is asked of Qt in native form, because it differs between platforms.
    EXPECT_EQ(keysOf(menu, "treeCopyText"),
              QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText));
    EXPECT_EQ(keysOf(menu, "treeCopyName"), "Ctrl+Shift+C");
    EXPECT_FALSE(keysOf(menu, "treeTableData").isEmpty());
    // An open popup takes the keyboard, so it must go before the tree gets the focus and the keys.
    menu->close();
    window->tvTreeView->setFocus();
    QGuiApplication::clipboard()->clear();
    QTest::keyClick(window->tvTreeView, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard(), "order items   (Table)");
    QTest::keyClick(window->tvTreeView, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clipboard(), "order items");
}

TEST_F(TreeMenuTest, TableDataIsOfferedOnATableOrAViewAndOpensIt) {
    QMenu* menu = menuOn("SchemaName   main");
    ASSERT_NE(menu, nullptr);
    // The whole list is compared, so the Table Data item must be absent here, not merely disabled.
    EXPECT_EQ(items(menu), QStringList({"treeCopyText", "treeCopyName"}));
    menu->close();

    menu = menuOn("V1   (View)");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(items(menu), QStringList({"treeCopyText", "treeCopyName", "treeTableData"}));
    choose(menu, "treeTableData");
    ASSERT_TRUE(window->DBGrid1->isVisible());
    EXPECT_EQ(headers(), QStringList({"ENAME"}));

    menu = menuOn("order items   (Table)");
    ASSERT_NE(menu, nullptr);
    choose(menu, "treeTableData");
    // The columns are those of "order items", so the command got the whole name, space included.
    EXPECT_EQ(headers(), QStringList({"id", "what"}));
    EXPECT_EQ(column(1), QStringList({"spanner"}));
    EXPECT_TRUE(dialogs->messages().empty());
}

}  // namespace
