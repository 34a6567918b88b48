// The Table Data command and the seven buttons on a real main window over the PostgreSQL fixture.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include "state/shared_state.h"
#include "grid/data_control.h"
#include "grid/record_set_model.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "schema/load_schema_tree.h"
#include "schema/node_store.h"
#include "schema/tree_store.h"
#include "tabledata/connect_commands.h"
#include "tests/dbclient/pg_test_support.h"
#include "tests/support/signed_in_window.h"

namespace {

using platform::ScriptedDialogs;

// GoogleTest builds a new fixture for each test, so every test starts with its own window and its
// own message list.
class TableDataPgTest : public ::testing::Test, public testsupport::SignedInWindow {
  protected:
    // The database has to be current before the tree is shown. Clearing the dialogs afterwards
    // means that messages() holds only what the test itself causes.
    TableDataPgTest() {
        Module1::CurrentDatabase = pgtest::openKolva();
        show("public");
        dialogs->clear();
    }
    // Picks the row through its last column, then checks that the bound record set moved along
    // with the grid. A failed ASSERT leaves only this helper, so the calling test still runs on.
    void chooseRow(int row) {
        SignedInWindow::chooseRow(row, model().columnCount() - 1);
        ASSERT_EQ(window->VEXDC1->BoundRecordSet()->currentRecord(), row);
    }
};

TEST_F(TableDataPgTest, TablesAndViewsOpenAndAProcedureIsRefused) {
    select("emp   (Table)");
    window->mnuTableData->trigger();
    EXPECT_TRUE(dialogs->messages().empty());
    EXPECT_TRUE(window->DBGrid1->isVisible() && window->VEXDC1->isVisible());
    EXPECT_EQ(headers().mid(0, 3), QStringList({"empno", "ename", "job"}));
    EXPECT_EQ(column(0).size(), 18);

    select("emp_dept   (View)");
    window->mnuTableData->trigger();
    EXPECT_EQ(headers(), QStringList({"empno", "ename", "job", "dname", "loc"}));
    // Kept so that the check after the refusal can tell that the view's record set is still the
    // one bound.
    const auto view = window->VEXDC1->BoundRecordSet();

    select("raise_salary   (Procedure)");
    window->mnuTableData->trigger();
    EXPECT_EQ(dialogs->messages(), std::vector<std::string>{"raise_salary is not a table or a view"});
    EXPECT_EQ(window->VEXDC1->BoundRecordSet(), view);

    // Mixed case and a quote in the name, from their nodes: the name the database resolved is quoted.
    for (const std::string node : {"Emp   (Table)", "it's   (Table)"}) {
        // Drops the refusal left by the procedure, and any message from the previous name.
        dialogs->clear();
        select(node);
        window->mnuTableData->trigger();
        EXPECT_TRUE(dialogs->messages().empty()) << node;
        EXPECT_EQ(headers().front(), "id") << node;
    }
}

class TableDataPgWriteTest : public TableDataPgTest {
  protected:
    // The base constructor has already filled the tree when these tables are made, so the tests
    // open them by typed name instead of by node.
    TableDataPgWriteTest() {
        // The CHECK gives the tests a value the server will refuse, and nokey has no key to find a
        // row by. GRANT ON ALL TABLES reaches only tables that already exist, so it must follow
        // both CREATE TABLE statements.
        scratch.other().exec(
            "CREATE TABLE kv_tabledata.t (id integer PRIMARY KEY, n integer CHECK (n > 0));"
            "INSERT INTO kv_tabledata.t VALUES (1, 10), (2, 20), (3, 30);"
            "CREATE TABLE kv_tabledata.nokey (n integer); INSERT INTO kv_tabledata.nokey VALUES (1), (2);"
            "GRANT USAGE ON SCHEMA kv_tabledata TO kolva;"
            "GRANT ALL ON ALL TABLES IN SCHEMA kv_tabledata TO kolva;");
    }
    // Asks the server instead of the grid, so a change that shows only in the window is not
    // counted. The result is text, hence the comparisons with "3" and "2".
    std::string count(const std::string& table) const {
        return scratch.other().scalar("SELECT count(*) FROM kv_tabledata." + table);
    }
    pgtest::ScratchSchema scratch{"kv_tabledata"};
};

TEST_F(TableDataPgWriteTest, TransactionsAndAFailedWriteInsideOne) {
    type("kv_tabledata.t");
    ASSERT_EQ(headers(), QStringList({"id", "n"}));
    ASSERT_TRUE(dialogs->messages().empty());

    press(window->CMD_Sub);
    chooseRow(0);
    press(window->CMD_Del);
    EXPECT_EQ(column(0), QStringList({"2", "3"}));
    press(window->Cmd_RBK);
    // The grid is read again after the rollback, and id 1 must be back in it.
    press(window->CMD_Ref);
    EXPECT_EQ(column(0), QStringList({"1", "2", "3"}));
    EXPECT_EQ(count("t"), "3");
    EXPECT_TRUE(dialogs->messages().empty());

    // Inside a transaction a refused Update is reported, and the transaction still commits.
    press(window->CMD_Sub);
    chooseRow(0);
    press(window->CMD_Del);
    // With id 1 deleted, row 0 is now id 2, so the -5 below goes to the n that held 20.
    chooseRow(0);
    ASSERT_TRUE(model().setData(model().index(0, 1), QStringLiteral("-5")));
    press(window->CMD_upd);
    // An ASSERT, since front() on an empty list would be undefined.
    ASSERT_EQ(dialogs->messages().size(), 1u);
    EXPECT_FALSE(dialogs->messages().front().empty());
    press(window->Cmd_Cmt);
    EXPECT_EQ(dialogs->messages().size(), 1u) << dialogs->messages().back();
    // PostgreSQL normally turns the commit of a transaction with a failed statement into a
    // rollback, which would leave 3 rows. A count of 2 shows that the delete made before the
    // refused Update was kept.
    EXPECT_EQ(count("t"), "2");
    EXPECT_EQ(scratch.other().scalar("SELECT n FROM kv_tabledata.t WHERE id = 2"), "20");
    press(window->CMD_Ref);
    EXPECT_EQ(column(1), QStringList({"20", "30"}));
}

TEST_F(TableDataPgWriteTest, ATableWithoutKeyIsStillWrittenRowByRow) {
    type("kv_tabledata.nokey");
    ASSERT_EQ(headers(), QStringList({"n"}));
    chooseRow(1);
    ASSERT_TRUE(model().setData(model().index(1, 0), QStringLiteral("7")));
    press(window->CMD_upd);
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    // Both values are read back in order: a write that hit both rows would give 7,7 instead of
    // 1,7.
    EXPECT_EQ(scratch.other().scalar("SELECT string_agg(n::text, ',' ORDER BY n) FROM kv_tabledata.nokey"),
              "1,7");
    chooseRow(0);
    press(window->CMD_Del);
    EXPECT_EQ(count("nokey"), "1");
    EXPECT_EQ(column(0), QStringList({"7"}));
}

}  // namespace
