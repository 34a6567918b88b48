// The program's own window over a hot standby: the tree, the grid and its paging work; the record
// and transaction buttons that would write say the server is read-only, and nothing changes.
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
#include "tests/cluster/cluster_fixture.h"

namespace {

using platform::ScriptedDialogs;

// Each test drives a real main window whose connection, schema name and window pointer live in the
// Module1 globals, so the fixture fills those before the tree loads and empties them afterwards. A
// test picks a tree node, triggers an action and presses buttons; whatever the window would show
// the user collects in the scripted dialogs, where it is counted and cleared. Stored values are
// then read over a separate connection to the first node, so the check doesn't depend on the
// standby's own view.
class StandbyWindow : public ::testing::Test {
  protected:
    StandbyWindow() {
        platform::installDialogs(dialogs);
        const auto& c = clustertest::pgReplicas();
        // The first host is the primary, but target_session_attrs=standby makes libpq pass over it
        // and settle on a host in recovery.
        Module1::CurrentDatabase =
            c.connect("postgresql://" + c.hostList({1, 2, 3}) + "/kolva?target_session_attrs=standby");
        Module1::CurrentRecordSet.reset();
        Module1::SchemaObjectName = "public";
        window = std::make_unique<frmMain_2>();
        Module1::MainWindow = window.get();
        tabledata::connectCommands(*window);
        window->show();
        Module1::LoadSchemaTree();
    }
    ~StandbyWindow() override {
        // The global is a raw pointer, so it is cleared before the window it points to is
        // destroyed.
        Module1::MainWindow = nullptr;
        window.reset();
        Module1::CurrentRecordSet.reset();
        Module1::CurrentDatabase.reset();
        platform::installDialogs(std::make_shared<ScriptedDialogs>());
    }

    void select(const std::string& text) {
        schema::NodeStore& store = schema::treeStore(*window);
        // The search stops at the first hit, so the size is 0 or 1 and a duplicate label would go
        // unnoticed.
        const QModelIndexList found =
            store.match(store.index(0, 0), Qt::DisplayRole, QString::fromStdString(text), 1,
                        Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
        ASSERT_EQ(found.size(), 1) << "no node " << text;
        window->tvTreeView->setCurrentIndex(found.front());
    }
    RecordSetModel& model() { return *window->VEXDC1->model(); }
    // Sees only rows the model has already fetched, so page to the end first; a missing key fails
    // the test and yields row 0.
    int rowOf(const QString& key) {
        for (int r = 0; r < model().rowCount(); ++r)
            if (model().index(r, 0).data().toString() == key) return r;
        ADD_FAILURE() << "no row " << key.toStdString();
        return 0;
    }
    void press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    void expectRefusedOnce() {
        ASSERT_EQ(dialogs->messages().size(), 1u);
        EXPECT_NE(dialogs->messages().front().find("read-only (a hot standby)"), std::string::npos)
            << dialogs->messages().front();
        // Without this, the next count would include the message just checked.
        dialogs->clear();
    }
    std::string onPrimary(const std::string& sql) {
        const auto& c = clustertest::pgReplicas();
        return clustertest::scalar(*c.connect("postgresql://" + c.hostList({1}) + "/kolva"), sql);
    }

    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::unique_ptr<frmMain_2> window;
};

TEST_F(StandbyWindow, BrowsesAndRefusesEveryWrite) {
    select("emp   (Table)");
    window->mnuTableData->trigger();
    ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_TRUE(window->DBGrid1->isVisible());
    while (model().canFetchMore({})) model().fetchMore({});
    EXPECT_EQ(model().rowCount(), 18);

    const int smith = rowOf(QStringLiteral("7369"));
    window->DBGrid1->setCurrentIndex(model().index(smith, 5));
    // The model accepts the typed value; the refusal comes only when the update button is pressed.
    ASSERT_TRUE(model().setData(model().index(smith, 5), QStringLiteral("999.00")));
    press(window->CMD_upd);
    expectRefusedOnce();

    // Two presses, yet exactly one message is expected from both together.
    press(window->CMD_Sub);
    press(window->CMD_Del);
    expectRefusedOnce();
    press(window->Cmd_Cmt);
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();

    // The typed 999.00 never arrived, and the count still equals the 18 rows the grid loaded.
    EXPECT_EQ(onPrimary("select sal from emp where empno = 7369"), "800.00");
    EXPECT_EQ(onPrimary("select count(*) from emp"), "18");
}

}  // namespace
