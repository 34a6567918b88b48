// Focus and keys on a real main window over a real SQLite file: where the focus starts, Tab out of
// the grid, and the tree's Enter and double-click running the Table Data command.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include "grid/data_control.h"
#include "grid/record_set_model.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "schema/load_schema_tree.h"
#include "schema/node_store.h"
#include "schema/tree_store.h"
#include "state/shared_state.h"
#include "tabledata/connect_commands.h"
#include "tests/support/temp_sqlite.h"

namespace {

using platform::ScriptedDialogs;

// Each test gets its own database file, session and window. The constructor fills the Module1
// globals that the window's code works with, and the destructor empties them again, so no test
// sees another's state.
class KeyboardTest : public ::testing::Test {
  protected:
    KeyboardTest()
        : file(
              "create table EMP (EMPNO integer primary key, ENAME text, SAL integer);"
              "insert into EMP values (1, 'SMITH', 800), (2, 'ALLEN', 1600);"
              "create table DEPT (DEPTNO integer primary key, DNAME text);"
              "insert into DEPT values (10, 'ACCOUNTING');",
              "kv.db") {
        // Installed before anything connects, so that messages raised during setup land in this
        // object.
        platform::installDialogs(dialogs);
        Module1::CurrentSession = dbclient::CreateObject("VexmarInProcServer.XVexSession");
        Module1::CurrentDatabase = Module1::CurrentSession->Connect(file.path(), "/", 0);
        Module1::SchemaObjectName = "kv";
        window = std::make_unique<frmMain_2>();
        // LoadSchemaTree takes no arguments, so the session, database, schema name and window have
        // to be in Module1 before it is called. MainWindow is a plain pointer; the fixture keeps
        // the ownership.
        Module1::MainWindow = window.get();
        tabledata::connectCommands(*window);
        window->show();
        Module1::LoadSchemaTree();
        // Nodes under a collapsed parent have an empty visualRect, and the double-click test
        // measures them.
        window->tvTreeView->expand(window->tvTreeView->model()->index(0, 0));
        // Drops what setup recorded, so that a later check for no messages covers only the test's
        // own actions.
        dialogs->clear();
    }
    // Taken down from the user to the used: the global pointer before the window it points to,
    // then the record set, its database and the session. The fresh ScriptedDialogs at the end
    // takes over from this fixture's own.
    ~KeyboardTest() override {
        Module1::MainWindow = nullptr;
        window.reset();
        Module1::CurrentRecordSet.reset();
        Module1::CurrentDatabase.reset();
        Module1::CurrentSession.reset();
        platform::installDialogs(std::make_shared<ScriptedDialogs>());
    }

    // Finds a node by its whole text, including the three spaces before the type, as in "EMP
    // (Table)". The search starts at the root, goes down through the children and stops at the
    // first hit; without a hit the index is invalid, which callers have to check.
    QModelIndex node(const QString& text) {
        schema::NodeStore& store = schema::treeStore(*window);
        const QModelIndexList found = store.match(store.index(0, 0), Qt::DisplayRole, text, 1,
                                                  Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
        return found.isEmpty() ? QModelIndex() : found.front();
    }
    // Reads the column names from the data control's model, which is how the tests tell which
    // table the command has opened.
    QStringList headers() {
        QStringList names;
        RecordSetModel& model = *window->VEXDC1->model();
        for (int c = 0; c < model.columnCount(); ++c) names << model.headerData(c, Qt::Horizontal).toString();
        return names;
    }
    // As the window system delivers one: press, release, double-click, release.
    static void doubleClick(QWidget* target, QPoint at) {
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        QMouseEvent event(QEvent::MouseButtonDblClick, QPointF(at), QPointF(target->mapToGlobal(at)),
                          Qt::LeftButton, Qt::LeftButton, {});
        // sendEvent handles the event before it returns and does not take ownership, so an event
        // on the stack is enough.
        QApplication::sendEvent(target, &event);
        QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    }

    testsupport::TempSqlite file;
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<frmMain_2> window;
};

// A space presses a push button that has the focus. The key therefore goes to whatever widget
// holds the focus, not to the tree by name, so a wrong start would show up as a message too.
TEST_F(KeyboardTest, TheTreeHasTheFocusAtStartSoASpaceRollsNothingBack) {
    // focusWidget() is null until a window of the application is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), window->tvTreeView);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
}

// The tree takes the focus with its root current but nothing selected; whichever arrow comes first,
// it selects the root node, and the next ones move from there.
TEST_F(KeyboardTest, TheFirstArrowKeySelectsTheRootNode) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTreeView& tree = *window->tvTreeView;
    const QModelIndex root = tree.model()->index(0, 0);
    for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left}) {
        SCOPED_TRACE(key);
        // Each key starts from the same collapsed tree, whatever the key before it opened.
        tree.collapseAll();
        // setFocus() on a widget that already has the focus sends no focus event. Moving away
        // first makes the later call a real arrival, and that is when the tree makes its root
        // current.
        window->CMD_Ref->setFocus();
        // clear() drops the current index as well as the selection, so the root found current
        // below was set by the focus arriving.
        tree.selectionModel()->clear();
        tree.setFocus();
        ASSERT_EQ(tree.currentIndex(), root) << "as the focus leaves it after sign-in";
        ASSERT_TRUE(tree.selectionModel()->selectedIndexes().isEmpty());
        QTest::keyClick(&tree, key);
        EXPECT_EQ(tree.currentIndex(), root);
        EXPECT_EQ(tree.selectionModel()->selectedIndexes(), QModelIndexList({root}));
    }
    // Down moves to the next visible row, so the root has to be open for its first child to be
    // that row.
    tree.expand(root);
    QTest::keyClick(&tree, Qt::Key_Down);
    const QModelIndex first = tree.model()->index(0, 0, root);
    EXPECT_EQ(tree.currentIndex(), first) << "then the arrows move as ever";
    EXPECT_EQ(tree.selectionModel()->selectedIndexes(), QModelIndexList({first}));
}

TEST_F(KeyboardTest, TabLeavesTheGridAndTheCellPointerDoesNotWrap) {
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->tvTreeView->setCurrentIndex(node("EMP   (Table)"));
    QTest::keyClick(window->tvTreeView, Qt::Key_Return);
    ASSERT_EQ(headers(), QStringList({"EMPNO", "ENAME", "SAL"}));
    QTableView& grid = *window->DBGrid1;
    RecordSetModel& model = *window->VEXDC1->model();

    // Right at the last column stays in the row.
    grid.setFocus();
    // EMP has columns 0 to 2, so this is the end of its first row. A pointer that wrapped would go
    // to row 1, column 0.
    grid.setCurrentIndex(model.index(0, 2));
    QTest::keyClick(&grid, Qt::Key_Right);
    EXPECT_EQ(grid.currentIndex(), model.index(0, 2));

    struct Case {
        const char* what;
        Qt::Key key;  // Shift+Tab arrives as Backtab, as the window system sends it
        Qt::KeyboardModifiers modifiers;
        QWidget* next;
    };
    const Case cases[] = {{"Tab", Qt::Key_Tab, Qt::NoModifier, window->tvTreeView},
                          {"Shift+Tab", Qt::Key_Backtab, Qt::ShiftModifier, window->Cmd_RBK}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        grid.setFocus();
        // Column 1 is the middle of three, so a Tab that moved the cell pointer would have room
        // either way, to column 2 or to column 0, and the check below would notice.
        grid.setCurrentIndex(model.index(0, 1));
        QTest::keyClick(&grid, c.key, c.modifiers);
        EXPECT_EQ(QApplication::focusWidget(), c.next);
        EXPECT_EQ(grid.currentIndex(), model.index(0, 1));

        // From inside a cell editor too, once the edit is handed over.
        grid.setFocus();
        grid.edit(model.index(0, 1));
        // The grid makes its editor a child of the viewport, and the object name is the only
        // handle the test has on it.
        auto* editor = grid.viewport()->findChild<QLineEdit*>("cellEditor");
        ASSERT_NE(editor, nullptr);
        QTest::keyClick(editor, c.key, c.modifiers);
        // A closed editor is removed by a deferred delete, which no event loop runs here. Without
        // this line findChild could still return the old editor.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(QApplication::focusWidget(), c.next);
        EXPECT_EQ(grid.viewport()->findChild<QLineEdit*>("cellEditor"), nullptr);
    }
}

TEST_F(KeyboardTest, EnterAndADoubleClickAnywhereInTheTreeRunTheCommandOnTheSelectedNode) {
    QTreeView& tree = *window->tvTreeView;
    const QModelIndex emp = node("EMP   (Table)");
    const QModelIndex dept = node("DEPT   (Table)");
    ASSERT_TRUE(emp.isValid() && dept.isValid());

    tree.setCurrentIndex(emp);
    QTest::keyClick(&tree, Qt::Key_Return);
    EXPECT_EQ(headers(), QStringList({"EMPNO", "ENAME", "SAL"}));
    tree.setCurrentIndex(dept);
    // Qt reports the keypad's Enter as a key of its own, apart from Key_Return, so both are tried.
    QTest::keyClick(&tree, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(headers(), QStringList({"DEPTNO", "DNAME"}));

    // The blank part below the last node, and the expand arrow of the root: the node selected then.
    const QRect last = tree.visualRect(node("DEPT   (Table)"));
    const QRect root = tree.visualRect(tree.model()->index(0, 0));
    struct Case {
        const char* where;
        QModelIndex selected;
        QPoint at;
        QStringList headers;
    };
    // The order matters: DEPT is open when the loop starts, the first case expects EMP and the
    // second DEPT again, so the headers can only match if the command really ran. The arrow is
    // drawn in the indentation left of the item's rectangle; with an indentation of 20 the click
    // lands 10 pixels left of it.
    const Case cases[] = {
        {"blank part", emp, QPoint(5, tree.viewport()->height() - 3), {"EMPNO", "ENAME", "SAL"}},
        {"expand arrow",
         dept,
         QPoint(root.left() - tree.indentation() / 2, root.center().y()),
         {"DEPTNO", "DNAME"}},
    };
    // Guards the blank case: the click 3 pixels above the viewport's bottom has to fall below the
    // last node, or it would hit a node instead.
    ASSERT_LT(last.bottom(), tree.viewport()->height() - 3);
    ASSERT_FALSE(tree.indexAt(cases[0].at).isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        tree.setCurrentIndex(c.selected);
        doubleClick(tree.viewport(), c.at);
        EXPECT_EQ(tree.currentIndex(), c.selected);
        EXPECT_EQ(headers(), c.headers);
    }
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
}

}  // namespace
