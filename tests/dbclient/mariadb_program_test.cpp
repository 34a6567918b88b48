// The program's own windows over the MariaDB fixture: signing in through the dialog, the schema
// tree, the Table Data command and the record and transaction buttons.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeView>

#include "state/shared_state.h"
#include "failure/current_error.h"
#include "grid/data_control.h"
#include "grid/record_set_model.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "schema/load_schema_tree.h"
#include "schema/node_store.h"
#include "schema/tree_store.h"
#include "tabledata/connect_commands.h"
#include "tests/dbclient/mariadb_test_support.h"
#include "tests/login/login_harness.h"
#include "tests/support/mariadb_fixture.h"
#include "tests/support/signed_in_window.h"

namespace {

using platform::ScriptedDialogs;

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

class LoginMariaDb : public logintest::LoginTest {
  protected:
    const testsupport::MariaDbFixture& f = testsupport::mariadbFixture();
};

TEST_F(LoginMariaDb, RightPasswordAcceptsAndAWrongOneAsksAgainWith1017) {
    frmLogin_2 dialog;
    open(dialog);
    const QString wrong = QStringLiteral("not-") + q(f.password);
    fill(dialog, q(f.uri()), q(f.user), wrong);
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    ASSERT_EQ(boxes->shown().size(), 1u);
    EXPECT_EQ(boxes->shown().front().prompt, "Invalid Password, try again! " + CurrentError::text());
    EXPECT_NE(CurrentError::text().find("Access denied for user 'kolva'"), std::string::npos)
        << CurrentError::text();
    EXPECT_EQ(boxes->shown().front().prompt.find(wrong.toStdString()), std::string::npos);
    EXPECT_EQ(Module1::CurrentSession->ServerErrorCode(), 1017);
    EXPECT_FALSE(dialog.LoginAccepted);
    EXPECT_EQ(Module1::CurrentDatabase, nullptr);

    dialog.txtPassword->setText(q(f.password));
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    EXPECT_EQ(boxes->shown().size(), 1u);
    EXPECT_TRUE(dialog.LoginAccepted);
    ASSERT_NE(Module1::CurrentDatabase, nullptr);
    EXPECT_EQ(Module1::CurrentDatabase->GetMetadata("emp")->TypeCode(), 1);
}

class MainWindowMariaDb : public ::testing::Test, public testsupport::SignedInWindow {
  protected:
    MainWindowMariaDb() {
        Module1::CurrentDatabase = mariadbtest::openKolva();
        show("kolva");
    }
    void chooseRow(int row) {
        SignedInWindow::chooseRow(row, model().columnCount() - 1);
        ASSERT_EQ(window->VEXDC1->BoundRecordSet()->currentRecord(), row);
    }
};

TEST_F(MainWindowMariaDb, TheTreeShowsTheDatabaseAndItsTablesOpenInTheGrid) {
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    for (const char* node : {"emp   (Table)", "emp_dept   (View)", "annual_salary   (Function)",
                             "raise_salary   (Procedure)", "invoice_seq   (Sequence)"})
        EXPECT_TRUE(has(node)) << node;

    select("emp   (Table)");
    window->mnuTableData->trigger();
    EXPECT_TRUE(dialogs->messages().empty());
    EXPECT_TRUE(window->DBGrid1->isVisible() && window->VEXDC1->isVisible());
    EXPECT_EQ(headers().mid(0, 3), QStringList({"empno", "ename", "job"}));
    EXPECT_EQ(column(0).size(), 18);

    select("emp_dept   (View)");
    window->mnuTableData->trigger();
    EXPECT_EQ(headers(), QStringList({"empno", "ename", "job", "dname", "loc"}));
    const auto view = window->VEXDC1->BoundRecordSet();
    EXPECT_TRUE(view->isReadOnly());

    select("raise_salary   (Procedure)");
    window->mnuTableData->trigger();
    EXPECT_EQ(dialogs->messages(), std::vector<std::string>{"raise_salary is not a table or a view"});
    EXPECT_EQ(window->VEXDC1->BoundRecordSet(), view);

    // Mixed case and a quote in the name, from their nodes: the name the server resolved is quoted.
    for (const std::string node : {"Emp   (Table)", "it's   (Table)"}) {
        dialogs->clear();
        select(node);
        window->mnuTableData->trigger();
        EXPECT_TRUE(dialogs->messages().empty()) << node;
        EXPECT_EQ(headers().front(), "id") << node;
    }
}

class MainWindowMariaDbWrites : public MainWindowMariaDb {
  protected:
    MainWindowMariaDbWrites() {
        scratch.other().exec(
            "CREATE TABLE kv_tabledata.t (id INT PRIMARY KEY, n INT CHECK (n > 0));"
            "INSERT INTO kv_tabledata.t VALUES (1, 10), (2, 20), (3, 30)");
        dialogs->clear();
    }
    std::string count() const { return scratch.other().scalar("SELECT COUNT(*) FROM kv_tabledata.t"); }
    mariadbtest::ScratchDatabase scratch{"kv_tabledata"};
};

TEST_F(MainWindowMariaDbWrites, TransactionsAndAFailedWriteInsideOne) {
    type("kv_tabledata.t");
    ASSERT_EQ(headers(), QStringList({"id", "n"}));
    ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();

    press(window->CMD_Sub);
    chooseRow(0);
    press(window->CMD_Del);
    EXPECT_EQ(column(0), QStringList({"2", "3"}));
    press(window->Cmd_RBK);
    press(window->CMD_Ref);
    EXPECT_EQ(column(0), QStringList({"1", "2", "3"}));
    EXPECT_EQ(count(), "3");
    EXPECT_TRUE(dialogs->messages().empty());

    // Inside a transaction a refused Update is reported, and the transaction still commits.
    press(window->CMD_Sub);
    chooseRow(0);
    press(window->CMD_Del);
    chooseRow(0);
    ASSERT_TRUE(model().setData(model().index(0, 1), QStringLiteral("-5")));
    press(window->CMD_upd);
    ASSERT_EQ(dialogs->messages().size(), 1u);
    EXPECT_NE(dialogs->messages().front().find("CONSTRAINT"), std::string::npos)
        << dialogs->messages().front();
    press(window->Cmd_Cmt);
    EXPECT_EQ(dialogs->messages().size(), 1u) << dialogs->messages().back();
    EXPECT_EQ(count(), "2");
    EXPECT_EQ(scratch.other().scalar("SELECT n FROM kv_tabledata.t WHERE id = 2"), "20");
    press(window->CMD_Ref);
    EXPECT_EQ(column(1), QStringList({"20", "30"}));
}

}  // namespace
