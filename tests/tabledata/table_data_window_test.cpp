// The Table Data command and the seven buttons on a real main window over a real SQLite file.
#include <gtest/gtest.h>

#include <QLabel>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include "dbclient/db_session.h"
#include "grid/data_control.h"
#include "grid/record_set_model.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "schema/load_schema_tree.h"
#include "schema/node_store.h"
#include "schema/tree_store.h"
#include "state/shared_state.h"
#include "tabledata/connect_commands.h"
#include "tabledata/is_table_or_view.h"
#include "tests/support/signed_in_window.h"
#include "tests/support/temp_sqlite.h"

namespace {

using platform::ScriptedDialogs;
using testsupport::TempSqlite;

// The expected lists in the tests are written from these rows. EMP has five, and four of them have
// a SAL above 1000, so V1 gives ALLEN, WARD, JONES and MARTIN but not SMITH with 800. The last
// three tables have awkward names: one with a space, one with a quote and a semicolon, one with a
// non-ASCII letter. In SQL a doubled quote inside a quoted name stands for one quote, so that
// table is called we"ird;name.
const char* const kSchema = R"sql(
    create table EMP (EMPNO integer primary key, ENAME text, SAL integer);
    insert into EMP values (7369, 'SMITH', 800), (7499, 'ALLEN', 1600), (7521, 'WARD', 1250),
                           (7566, 'JONES', 2975), (7654, 'MARTIN', 1250);
    create table DEPT (DEPTNO integer primary key, DNAME text, LOC text);
    insert into DEPT values (10, 'ACCOUNTING', 'NEW YORK'), (20, 'RESEARCH', 'DALLAS');
    create view V1 as select ENAME, SAL from EMP where SAL > 1000;
    create table "order items" (id integer primary key, what text);
    insert into "order items" values (1, 'spanner');
    create table "we""ird;name" (id integer primary key, what text);
    insert into "we""ird;name" values (1, 'quoted');
    create table "Bücher" (id integer primary key, titel text);
    insert into "Bücher" values (1, 'Faust');
)sql";

// Each test gets its own database file and its own signed-in window. A test makes a tree node
// current, runs the command or presses a button, and then compares three places: what the grid
// shows, the record set that Module1 shares with the data control, and the rows read from the
// file.
class TableDataWindowTest : public ::testing::Test, public testsupport::SignedInWindow {
  protected:
    // The file is a member, so it is built with its schema before this body signs in to it.
    // Clearing the dialogs afterwards lets a test count messages from none.
    TableDataWindowTest() : file(kSchema, "kv.db") {
        signIn(file.path(), "kv");
        dialogs->clear();
    }
    // This body runs before the members are destroyed, so the window is closed while the database
    // file still exists.
    ~TableDataWindowTest() override { close(); }

    // The node is put straight into the store, so a test can offer a text that no schema would
    // give, the empty one included.
    void selectNewRoot(const std::string& text) {
        window->tvTreeView->setCurrentIndex(store().indexOf(store().addRoot(text)));
    }
    // A node below a root, read by the rules for object, value and error nodes.
    void selectNewNode(const std::string& text) {
        // Having a parent changes how the text is read: "DEPT   12" gives DEPT here, while a root
        // with the same text would be taken whole.
        window->tvTreeView->setCurrentIndex(store().indexOf(store().addChild(store().addRoot("kv"), text)));
    }
    // Triggering the action runs the command without opening the menu, and the tests check the
    // outcome on the next line.
    void tableData() { window->mnuTableData->trigger(); }
    // As the window system delivers one: press, release, double-click, release.
    static void doubleClick(QWidget* target, QPoint at) {
        // This first click supplies the press and the release; the double-click event stands for
        // the second press, so one more release must end the sequence.
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        const QPointF local(at);
        const QPointF global(target->mapToGlobal(at));
        // The left button is given twice: once as the button that caused the event, once as the
        // buttons held while it happens.
        QMouseEvent event(QEvent::MouseButtonDblClick, local, global, Qt::LeftButton, Qt::LeftButton, {});
        // sendEvent delivers at once and does not take ownership, which is why the event can live
        // on the stack.
        QApplication::sendEvent(target, &event);
        QTest::mouseRelease(target, Qt::LeftButton, {}, at);
    }

    // False means that at least one of the two is hidden, not that both are. A test that needs
    // both hidden has to ask for each.
    bool shown() const { return window->DBGrid1->isVisible() && window->VEXDC1->isVisible(); }
    // A failed ASSERT returns from this helper only, and the calling test carries on with its next
    // line.
    void openEmp() {
        select("EMP   (Table)");
        tableData();
        ASSERT_TRUE(shown());
        ASSERT_EQ(headers(), QStringList({"EMPNO", "ENAME", "SAL"}));
    }
    // The expected message is taken from the database's own refusal, so the tests don't depend on
    // its wording. If the name is found after all, the text returned says so, and the comparison
    // with the dialog's message fails.
    std::string failureText(const std::string& name) {
        try {
            Module1::CurrentDatabase->GetMetadata(name);
        } catch (const Failure& failure) {
            return failure.message;
        }
        return "(no failure for " + name + ")";
    }

    TempSqlite file;
};

TEST_F(TableDataWindowTest, ATablesNodeOpensItsRowsInTheGrid) {
    EXPECT_FALSE(window->DBGrid1->isVisible());
    EXPECT_FALSE(window->VEXDC1->isVisible());
    openEmp();
    EXPECT_TRUE(dialogs->shown().empty());
    EXPECT_EQ(column(1), QStringList({"SMITH", "ALLEN", "WARD", "JONES", "MARTIN"}));
    ASSERT_NE(Module1::CurrentRecordSet, nullptr);
    // The data control, the grid and the shared state must all refer to one record set; otherwise
    // a button could act on other rows than those shown.
    EXPECT_EQ(window->VEXDC1->BoundRecordSet(), Module1::CurrentRecordSet);
    EXPECT_EQ(window->VEXDC1->BoundDatabase(), Module1::CurrentDatabase);
    EXPECT_EQ(window->DBGrid1->model(), &model());
    // The first record is current at once, so Delete or Update act on it without a click.
    EXPECT_EQ(Module1::CurrentRecordSet->currentRecord(), 0);
    EXPECT_EQ(window->DBGrid1->currentIndex().row(), 0);
    // The label is looked up by its object name, and findChild gives null when there is none,
    // hence the check before its text is read.
    const auto* caption = window->VEXDC1->findChild<QLabel*>("lblCaption");
    ASSERT_NE(caption, nullptr);
    EXPECT_TRUE(caption->text().startsWith("row 1 of ")) << caption->text().toStdString();
}

TEST_F(TableDataWindowTest, AViewOpensAndADoubleClickRunsTheCommand) {
    select("V1   (View)");
    // visualRect is in the viewport's coordinates, so the click goes to the viewport and not to
    // the tree. It is empty for a node that is not laid out, and its centre would then point at
    // nothing useful.
    const QRect node = window->tvTreeView->visualRect(window->tvTreeView->currentIndex());
    ASSERT_FALSE(node.isEmpty());
    doubleClick(window->tvTreeView->viewport(), node.center());
    ASSERT_TRUE(shown());
    EXPECT_EQ(headers(), QStringList({"ENAME", "SAL"}));
    EXPECT_EQ(column(0), QStringList({"ALLEN", "WARD", "JONES", "MARTIN"}));
    EXPECT_TRUE(dialogs->shown().empty());
}

TEST_F(TableDataWindowTest, NodesThatNameNothingDoNothing) {
    const int root = store().addRoot("kv");
    // The elements are C strings, but the loop variable is a std::string, so the comparison with
    // "kolva" below compares characters and not pointers.
    for (const std::string text : {"kolva", "EMP no such object here", " EMP   (Table)"}) {
        // The demo root, an error node and a node starting with a space.
        const int node = text == "kolva" ? store().addRoot(text) : store().addChild(root, text);
        window->tvTreeView->setCurrentIndex(store().indexOf(node));
        tableData();
        EXPECT_TRUE(dialogs->shown().empty()) << text;
        EXPECT_FALSE(shown()) << text;
        // The name is dropped before any check: there is neither a message nor a record set,
        // unlike a name that is looked up and not found.
        EXPECT_EQ(Module1::CurrentRecordSet, nullptr) << text;
    }
}

// A root node is the schema object signed in with, named whole, spaces and all.
TEST_F(TableDataWindowTest, ARootNodeWithASpaceOpensItsObject) {
    load("order items");
    // The root just loaded is expected in the last row. The check of its text stops the test if
    // another root is there.
    const QModelIndex root = store().index(store().rowCount() - 1, 0);
    ASSERT_EQ(root.data().toString(), QStringLiteral("order items"));
    window->tvTreeView->setCurrentIndex(root);
    tableData();
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list when all is well.
    EXPECT_TRUE(dialogs->shown().empty()) << dialogs->messages().front();
    ASSERT_TRUE(shown());
    EXPECT_EQ(column(1), QStringList({"spanner"}));

    // A root that names no table or view says so, with the whole name.
    selectNewRoot("no such thing");
    tableData();
    ASSERT_EQ(dialogs->messages().size(), 1u);
    EXPECT_NE(dialogs->messages().front().find("no such thing"), std::string::npos)
        << dialogs->messages().front();
    EXPECT_EQ(column(1), QStringList({"spanner"})) << "what was shown stays";
}

TEST_F(TableDataWindowTest, AValueNodeSubmitsItsAttributesName) {
    // A real value node: its attribute's name, not its value "EMP", goes to the check.
    select("ObjectName   EMP");
    tableData();
    // Had the value been submitted, EMP would have opened, since it is a table. The message for
    // ObjectName shows which half of the text was used.
    EXPECT_EQ(dialogs->messages(), std::vector<std::string>{failureText("ObjectName")});
    EXPECT_FALSE(shown());

    dialogs->clear();
    // The part before the spaces is the name of a real table here, so the same rule leads to an
    // opened table.
    selectNewNode("DEPT   12");
    tableData();
    EXPECT_TRUE(dialogs->shown().empty());
    EXPECT_EQ(headers(), QStringList({"DEPTNO", "DNAME", "LOC"}));
}

TEST_F(TableDataWindowTest, AnEmptyNodeAsksForTheName) {
    selectNewRoot("");
    // The box is answered while the command runs, so the answer or the cancel must be queued
    // before the trigger.
    dialogs->cancelNext();
    tableData();
    // One dialog in all: cancelling ends the command quietly, with no message after the input box.
    ASSERT_EQ(dialogs->shown().size(), 1u);
    const auto& box = dialogs->shown().front();
    EXPECT_EQ(box.kind, ScriptedDialogs::Shown::Kind::Input);
    EXPECT_EQ(box.prompt, "Table Name:");
    EXPECT_EQ(box.title, "Table Name");
    EXPECT_EQ(box.defaultAnswer, "");
    EXPECT_FALSE(shown());

    dialogs->clear();
    dialogs->answer("EMP");
    tableData();
    // Only messages are checked here, because the input box itself counts among the dialogs shown.
    EXPECT_TRUE(dialogs->messages().empty());
    EXPECT_TRUE(shown());
    EXPECT_EQ(headers(), QStringList({"EMPNO", "ENAME", "SAL"}));
}

TEST_F(TableDataWindowTest, TypedNamesAreCheckedAndNeverReachTheSqlAsTyped) {
    openEmp();
    // Kept to compare by identity: a refused name must leave this very record set bound, not an
    // equal one opened again.
    const auto before = window->VEXDC1->BoundRecordSet();
    struct Case {
        std::string typed;
        std::string message;
    };
    // There are two ways to be refused. The first two names are unknown to the database, so its
    // own failure is shown. "main" and "kv" are known to it but are of another type, which gives
    // the message about tables and views.
    const std::vector<Case> cases{
        {"NO_SUCH_TABLE", failureText("NO_SUCH_TABLE")},
        {"EMP; delete from EMP", failureText("EMP; delete from EMP")},
        {"main", "main is not a table or a view"},
        {"kv", "kv is not a table or a view"},
    };
    for (const Case& c : cases) {
        dialogs->clear();
        selectNewRoot("");
        dialogs->answer(c.typed);
        tableData();
        EXPECT_EQ(dialogs->messages(), std::vector<std::string>{c.message}) << c.typed;
        // The input box comes first and the message last, so back() is the message.
        EXPECT_EQ(dialogs->shown().back().title, "kestrivane");
        EXPECT_EQ(window->VEXDC1->BoundRecordSet(), before) << c.typed;
        EXPECT_EQ(Module1::CurrentRecordSet, before) << c.typed;
        EXPECT_TRUE(shown());
    }
    // The count is still five, so the delete typed after the semicolon did not run.
    EXPECT_EQ(file.scalar("select count(*) from EMP"), "5");
}

TEST_F(TableDataWindowTest, OddNamesOpenQuotedAsTheDatabaseSpellsThem) {
    // From the tree: quotes, a semicolon and non-ASCII letters.
    for (const auto& [node, value] : std::vector<std::pair<std::string, QString>>{
             {"we\"ird;name   (Table)", "quoted"}, {"Bücher   (Table)", "Faust"}}) {
        dialogs->clear();
        select(node);
        tableData();
        EXPECT_TRUE(dialogs->messages().empty()) << node;
        EXPECT_EQ(column(1), QStringList{value}) << node;
    }
    // A space cuts a node's text, so such a table is typed in; the name is quoted all the same.
    selectNewRoot("");
    dialogs->answer("order items");
    tableData();
    EXPECT_TRUE(dialogs->messages().empty());
    EXPECT_EQ(column(1), QStringList{"spanner"});
    // The check is the database's own rules: an unquoted name without regard to case.
    selectNewRoot("");
    dialogs->answer("emp");
    tableData();
    EXPECT_EQ(headers(), QStringList({"EMPNO", "ENAME", "SAL"}));
}

TEST_F(TableDataWindowTest, ASecondTableReplacesTheFirstAndAFailedThirdChangesNothing) {
    openEmp();
    const auto emp = Module1::CurrentRecordSet;
    select("DEPT   (Table)");
    tableData();
    EXPECT_TRUE(shown());
    EXPECT_EQ(headers(), QStringList({"DEPTNO", "DNAME", "LOC"}));
    EXPECT_NE(Module1::CurrentRecordSet, emp);
    EXPECT_EQ(window->VEXDC1->BoundRecordSet(), Module1::CurrentRecordSet);
    const auto dept = Module1::CurrentRecordSet;

    // A view whose table has gone: the check passes, the open fails and is reported.
    file.exec("create view BROKEN as select * from GONE");
    // The tree was loaded before this view existed, so its node is added by hand.
    selectNewNode("BROKEN   (View)");
    tableData();
    ASSERT_EQ(dialogs->messages().size(), 1u);
    EXPECT_NE(dialogs->messages().front().find("GONE"), std::string::npos) << dialogs->messages().front();
    // The new record set must be opened before the old one is let go. If the shared pointer were
    // set first, the failure would leave the grid and the state apart.
    EXPECT_EQ(Module1::CurrentRecordSet, dept);
    EXPECT_EQ(window->VEXDC1->BoundRecordSet(), dept);
    EXPECT_EQ(headers(), QStringList({"DEPTNO", "DNAME", "LOC"}));
    EXPECT_TRUE(shown());
}

TEST_F(TableDataWindowTest, DeleteRemovesTheGridsCurrentRow) {
    openEmp();
    chooseRow(1);
    // Choosing a row in the grid moves the record set's current record, which is the one that
    // Delete acts on.
    EXPECT_EQ(window->VEXDC1->BoundRecordSet()->currentRecord(), 1);
    press(window->CMD_Del);
    EXPECT_TRUE(dialogs->messages().empty());
    EXPECT_EQ(file.scalar("select count(*) from EMP where ENAME = 'ALLEN'"), "0");
    EXPECT_EQ(file.scalar("select count(*) from EMP"), "4");
    EXPECT_EQ(column(1), QStringList({"SMITH", "WARD", "JONES", "MARTIN"}));
}

TEST_F(TableDataWindowTest, UpdateStoresTheEditedCell) {
    openEmp();
    chooseRow(2);
    // Row 2, column 2 is WARD's SAL, 1250 until now. The other row with 1250, MARTIN, must keep
    // it, as the column list below shows.
    ASSERT_TRUE(model().setData(model().index(2, 2), QStringLiteral("1300")));
    press(window->CMD_upd);
    EXPECT_TRUE(dialogs->messages().empty());
    EXPECT_EQ(file.scalar("select SAL from EMP where ENAME = 'WARD'"), "1300");
    EXPECT_EQ(column(2), QStringList({"800", "1600", "1300", "2975", "1250"}));

    // Someone else's change shows after "refresh"; nothing else changes.
    file.exec("insert into EMP values (7698, 'BLAKE', 2850)");
    // The file has six rows now, but the grid still shows the five it has read.
    EXPECT_EQ(column(1).size(), 5);
    press(window->CMD_Ref);
    EXPECT_EQ(column(1), QStringList({"SMITH", "ALLEN", "WARD", "JONES", "MARTIN", "BLAKE"}));
    // A second refresh must replace the rows and not append them, so the list stays at six.
    press(window->CMD_Ref);
    EXPECT_EQ(column(1), QStringList({"SMITH", "ALLEN", "WARD", "JONES", "MARTIN", "BLAKE"}));
    EXPECT_TRUE(dialogs->messages().empty());
}

TEST_F(TableDataWindowTest, RollbackBringsADeletedRowBackAndCommitKeepsItGone) {
    openEmp();
    // This button begins the transaction. Without it the delete would be final at once and the
    // rollback would have nothing to undo.
    press(window->CMD_Sub);
    chooseRow(0);
    press(window->CMD_Del);
    EXPECT_EQ(column(1), QStringList({"ALLEN", "WARD", "JONES", "MARTIN"}));
    press(window->Cmd_RBK);
    // The grid shows what it showed until it reads again.
    EXPECT_EQ(column(1), QStringList({"ALLEN", "WARD", "JONES", "MARTIN"}));
    press(window->CMD_Ref);
    EXPECT_EQ(column(1), QStringList({"SMITH", "ALLEN", "WARD", "JONES", "MARTIN"}));
    EXPECT_EQ(file.scalar("select count(*) from EMP"), "5");

    press(window->CMD_Sub);
    // The refresh has brought SMITH back as row 0, so the same row is deleted again, this time to
    // be committed.
    chooseRow(0);
    press(window->CMD_Del);
    press(window->Cmd_Cmt);
    press(window->CMD_Ref);
    EXPECT_EQ(column(1), QStringList({"ALLEN", "WARD", "JONES", "MARTIN"}));
    EXPECT_EQ(file.scalar("select count(*) from EMP"), "4");
    EXPECT_TRUE(dialogs->messages().empty());

    // A commit with no transaction begun is the database's failure, shown; the program goes on.
    press(window->Cmd_Cmt);
    ASSERT_EQ(dialogs->messages().size(), 1u);
    EXPECT_FALSE(dialogs->messages().front().empty());
}

TEST_F(TableDataWindowTest, InsertStepsThePendingRowsByOne) {
    openEmp();
    const int stored = model().storedRowsShown();
    model().setPendingNewRows(5);
    press(window->Cmd_insert);
    EXPECT_TRUE(dialogs->messages().empty());
    EXPECT_EQ(model().pendingNewRows(), 6);
    // With five stored rows and six pending ones the model has 11 rows, and the last, at index 10,
    // becomes current.
    EXPECT_EQ(model().rowCount(), stored + 6);
    EXPECT_EQ(window->DBGrid1->currentIndex().row(), stored + 5);

    // The new row is current: typing into it and "Update" stores it.
    const QModelIndex last = model().index(stored + 5, 1);
    // Only ENAME is filled in. EMPNO is an integer primary key, and SQLite assigns one when none
    // is given.
    ASSERT_TRUE(model().setData(last, QStringLiteral("KING")));
    press(window->CMD_upd);
    EXPECT_TRUE(dialogs->messages().empty());
    EXPECT_EQ(file.scalar("select count(*) from EMP where ENAME = 'KING'"), "1");

    // 32767 is as far as a 16-bit count goes.
    model().setPendingNewRows(32767);
    press(window->Cmd_insert);
    EXPECT_EQ(dialogs->messages(), std::vector<std::string>{"Overflow"});
    // The step that would reach 32768 is refused, and the count stays where it was instead of
    // wrapping.
    EXPECT_EQ(model().pendingNewRows(), 32767);
}

TEST_F(TableDataWindowTest, ButtonsBeforeAnyTableShowAMessageEach) {
    for (QPushButton* button : {window->Cmd_insert, window->CMD_Del, window->CMD_upd, window->CMD_Ref,
                                window->CMD_Sub, window->Cmd_Cmt, window->Cmd_RBK}) {
        // Cleared for each button, so that the size of one below belongs to this button alone.
        dialogs->clear();
        press(button);
        ASSERT_EQ(dialogs->messages().size(), 1u) << button->objectName().toStdString();
        EXPECT_NE(dialogs->messages().front().find("no record set"), std::string::npos)
            << dialogs->messages().front();
    }
    EXPECT_FALSE(shown());
    // The program goes on: a table still opens.
    dialogs->clear();
    openEmp();
}

TEST_F(TableDataWindowTest, IsTableOrViewReadsTheTypeAndReports) {
    EXPECT_TRUE(Module1::IsTableOrView(Module1::CurrentDatabase, "EMP"));
    EXPECT_TRUE(Module1::IsTableOrView(Module1::CurrentDatabase, "V1"));
    EXPECT_TRUE(dialogs->shown().empty());
    EXPECT_FALSE(Module1::IsTableOrView(Module1::CurrentDatabase, "main"));
    EXPECT_FALSE(Module1::IsTableOrView(Module1::CurrentDatabase, "NOPE"));
    std::shared_ptr<dbclient::DbDatabase> none;
    EXPECT_FALSE(Module1::IsTableOrView(none, "EMP"));
    const auto messages = dialogs->messages();
    // The three refusals reported one message each, in call order, and the two names accepted
    // added none.
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "main is not a table or a view");
    EXPECT_EQ(messages[1], failureText("NOPE"));
    // For a missing database only the presence of a message is required, not its wording.
    EXPECT_FALSE(messages[2].empty());
}

}  // namespace
