// The Table Data command and the record and transaction buttons on a real main window, over the
// PostgreSQL and the MariaDB fixture servers.
#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>
#include <algorithm>
#include <cctype>

#include "grid/data_control.h"
#include "grid/record_set_model.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "state/shared_state.h"
#include "tests/support/signed_in_window.h"
#include "tests/tabledata/edit_backends.h"

namespace {

using edittest::Kind;

// Index of column n in table t, which is also its last column: the header check expects kN + 1
// columns.
constexpr int kN = 3;

// The character goes through unsigned char because std::tolower is undefined for negative values
// other than EOF, which a plain char may hold.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Every test here runs once per server kind. GetParam() tells which one, and the backend made from
// it gives the table names and the direct queries that check results apart from the grid.
class TableDataOnServer : public ::testing::TestWithParam<Kind>, public testsupport::SignedInWindow {
  protected:
    TableDataOnServer() : backend(edittest::makeBackend(GetParam())) {
        Module1::CurrentDatabase = backend->open();
        // The tree is opened on a schema for PostgreSQL and on a database for MariaDB, where the
        // two are the same thing.
        show(GetParam() == Kind::Postgres ? "public" : "kolva");
    }
    // The row is chosen through its last column, and the record set must then stand on the same
    // row, because the Update and Delete presses that follow rely on it.
    void chooseRow(int row) {
        SignedInWindow::chooseRow(row, model().columnCount() - 1);
        ASSERT_EQ(window->VEXDC1->BoundRecordSet()->currentRecord(), row);
    }
    std::string count(const std::string& table) const {
        return backend->scalar("SELECT COUNT(*) FROM " + backend->name(table));
    }

    std::unique_ptr<edittest::EditBackend> backend;
};

TEST_P(TableDataOnServer, TablesAndViewsOpenAndAProcedureIsRefused) {
    // Nothing has cleared the dialogs yet, so this also covers messages raised while the
    // constructor filled the tree. The streamed front() is evaluated only on failure, when the
    // list has an entry.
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
    // The whole list is compared, so the two opens before this must have reported nothing.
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

TEST_P(TableDataOnServer, TransactionsAndAFailedWriteInsideOne) {
    dialogs->clear();
    type(backend->name("t"));
    // Later steps use kN as a column index, so the test stops here if the table has another shape.
    ASSERT_EQ(headers().size(), kN + 1);
    ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();

    press(window->CMD_Sub);
    chooseRow(0);
    press(window->CMD_Del);
    EXPECT_EQ(column(0), QStringList({"2", "3"}));
    press(window->Cmd_RBK);
    press(window->CMD_Ref);
    EXPECT_EQ(column(0), QStringList({"1", "2", "3"}));
    EXPECT_EQ(count("t"), "3");
    EXPECT_TRUE(dialogs->messages().empty());

    // Inside a transaction a refused Update is reported, and the transaction still commits.
    press(window->CMD_Sub);
    chooseRow(0);
    press(window->CMD_Del);
    // Row 0 was id 1 until the delete and is id 2 now, so the refused value is meant for id 2.
    chooseRow(0);
    ASSERT_TRUE(model().setData(model().index(0, kN), QStringLiteral("-5")));
    press(window->CMD_upd);
    ASSERT_EQ(dialogs->messages().size(), 1u);
    // The full text may differ between servers, so only one word is looked for, in lower case.
    EXPECT_NE(lower(dialogs->messages().front()).find("constraint"), std::string::npos)
        << dialogs->messages().front();
    press(window->Cmd_Cmt);
    EXPECT_EQ(dialogs->messages().size(), 1u) << dialogs->messages().back();
    // Two rows left means the delete of id 1 was committed, and n of id 2 still being 2 means the
    // refused -5 was not.
    EXPECT_EQ(count("t"), "2");
    EXPECT_EQ(backend->scalar("SELECT n FROM " + backend->name("t") + " WHERE id = 2"), "2");
    press(window->CMD_Ref);
    EXPECT_EQ(column(kN), QStringList({"2", "3"}));
}

TEST_P(TableDataOnServer, ATableWithoutKeyIsWrittenRowByRowOrOpensReadOnly) {
    // Created after the window is shown, so the table is opened by its typed name and not from a
    // node.
    backend->exec("CREATE TABLE " + backend->name("nokey") + " (n INTEGER);" + "INSERT INTO " +
                  backend->name("nokey") + " VALUES (1), (2)");
    dialogs->clear();
    type(backend->name("nokey"));
    ASSERT_EQ(headers(), QStringList({"n"}));
    chooseRow(1);
    if (GetParam() == Kind::MariaDb) {
        // MariaDB has no row identity of its own to write such a row back by.
        EXPECT_TRUE(window->VEXDC1->BoundRecordSet()->isReadOnly());
        // The model itself turns the edit down, so the Update pressed next must leave the largest
        // n at 2.
        EXPECT_FALSE(model().setData(model().index(1, 0), QStringLiteral("7")));
        press(window->CMD_upd);
        EXPECT_EQ(backend->scalar("SELECT MAX(n) FROM " + backend->name("nokey")), "2");
        EXPECT_EQ(column(0), QStringList({"1", "2"}));
        // The rest needs a writable record set, which only the PostgreSQL run has.
        return;
    }
    EXPECT_FALSE(window->VEXDC1->BoundRecordSet()->isReadOnly());
    ASSERT_TRUE(model().setData(model().index(1, 0), QStringLiteral("7")));
    press(window->CMD_upd);
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(count("nokey"), "2");
    // Count 2, minimum 1 and maximum 7 together pin the rows to 1 and 7; an update that hit both
    // would make the minimum 7.
    EXPECT_EQ(backend->scalar("SELECT MIN(n) FROM " + backend->name("nokey")), "1");
    EXPECT_EQ(backend->scalar("SELECT MAX(n) FROM " + backend->name("nokey")), "7");
    chooseRow(0);
    press(window->CMD_Del);
    EXPECT_EQ(count("nokey"), "1");
    EXPECT_EQ(column(0), QStringList({"7"}));
}

// The name function labels each run by its server. GoogleTest needs these labels to be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Servers, TableDataOnServer, ::testing::Values(Kind::Postgres, Kind::MariaDb),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             return edittest::kindName(info.param);
                         });

}  // namespace
