// Table Data on a table's or view's node opens exactly the object the node was made for, whatever
// its name holds and whichever schema it lives in, on a real main window over each backend; and the
// grid then shows that object's rows, not the previous table's.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <functional>
#include <memory>

#include "dbclient/db_session.h"
#include "dbclient/sqlite/sqlite_database.h"
#include "grid/data_control.h"
#include "grid/record_set_model.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "schema/load_schema_tree.h"
#include "schema/node_store.h"
#include "schema/tree_store.h"
#include "state/shared_state.h"
#include "tabledata/connect_commands.h"
#include "tests/dbclient/server_test_support.h"
#include "tests/support/temp_sqlite.h"

namespace {

// Each table holds one row naming the table it is in, so the grid shows which one it opened.
const std::vector<std::string> kTables = {"emp",       "has space", "it's", "quo\"te",
                                          "tab\tname", "new\nline", "Grüße"};

// A database signed in with, and another schema beside its default one that holds the objects.
struct Backend {
    std::string name;
    std::function<std::shared_ptr<dbclient::DbDatabase>()> open;
    // Makes the other schema and returns its name; `exec` runs set-up SQL inside it.
    std::function<std::string(const std::shared_ptr<dbclient::DbDatabase>&)> makeSchema;
    std::function<void(const std::shared_ptr<dbclient::DbDatabase>&, const std::string&)> exec;
};

std::unique_ptr<testsupport::TempSqlite> attached;
std::unique_ptr<servertest::Scratch> pgScratch;
std::unique_ptr<servertest::Scratch> mariadbScratch;

const std::vector<Backend>& backends() {
    static const std::vector<Backend> all = {
        {"sqlite",
         [] {
             auto session = dbclient::CreateObject("VexmarInProcServer.XVexSession");
             return session->Connect("kolva", "kolva/", 0);
         },
         [](const std::shared_ptr<dbclient::DbDatabase>& db) {
             attached = std::make_unique<testsupport::TempSqlite>("", "other.db");
             dynamic_cast<dbclient::sqlite::SqliteDatabase&>(*db).execute(
                 "ATTACH DATABASE " + dbclient::sqlite::quoteSqliteIdentifier(attached->path()) +
                 " AS \"other db\"");
             return std::string("other db");
         },
         [](const std::shared_ptr<dbclient::DbDatabase>&, const std::string& sql) { attached->exec(sql); }},
        {"postgres", [] { return servertest::openKolva(servertest::Server::PostgreSQL); },
         [](const std::shared_ptr<dbclient::DbDatabase>&) {
             // Not on the search path, and holding an emp of its own beside public's.
             pgScratch =
                 std::make_unique<servertest::Scratch>(servertest::Server::PostgreSQL, "kv_open_tree");
             return pgScratch->name();
         },
         [](const std::shared_ptr<dbclient::DbDatabase>&, const std::string& sql) {
             pgScratch->other().exec("SET search_path TO kv_open_tree; " + sql);
         }},
        {"mariadb", [] { return servertest::openKolva(servertest::Server::MariaDB); },
         [](const std::shared_ptr<dbclient::DbDatabase>&) {
             mariadbScratch =
                 std::make_unique<servertest::Scratch>(servertest::Server::MariaDB, "kv_open_tree");
             return mariadbScratch->name();
         },
         [](const std::shared_ptr<dbclient::DbDatabase>&, const std::string& sql) {
             mariadbScratch->other().exec("USE kv_open_tree; " + sql);
         }},
    };
    return all;
}

void PrintTo(const Backend& backend, std::ostream* out) {
    *out << backend.name;
}

class OpenTreeObject : public ::testing::TestWithParam<Backend> {
  protected:
    void SetUp() override {
        platform::installDialogs(dialogs);
        Module1::CurrentDatabase = GetParam().open();
        const auto& db = Module1::CurrentDatabase;
        schemaName = GetParam().makeSchema(db);
        std::string sql;
        for (const std::string& table : kTables) {
            const std::string quoted = db->quoteIdentifier(table);
            std::string marker;
            for (const char c : table) marker += c == '\'' ? std::string("''") : std::string(1, c);
            sql += "CREATE TABLE " + quoted + " (marker VARCHAR(40)); INSERT INTO " + quoted + " VALUES ('" +
                   marker + "'); ";
        }
        sql += "CREATE VIEW " + db->quoteIdentifier("Dept Payroll") +
               " AS SELECT 'the view' AS marker FROM " + db->quoteIdentifier("has space") + ";";
        GetParam().exec(db, sql);

        window = std::make_unique<frmMain_2>();
        Module1::MainWindow = window.get();
        tabledata::connectCommands(*window);
        window->show();
        // The demo's own schema first, so its emp is there to be confused with.
        Module1::SchemaObjectName = "kolva";
        Module1::LoadSchemaTree();
        Module1::SchemaObjectName = schemaName;
        Module1::LoadSchemaTree();
        dialogs->clear();
    }

    void TearDown() override {
        Module1::MainWindow = nullptr;
        window.reset();
        Module1::CurrentRecordSet.reset();
        Module1::CurrentDatabase.reset();
        attached.reset();
        pgScratch.reset();
        mariadbScratch.reset();
        platform::installDialogs(std::make_shared<platform::ScriptedDialogs>());
    }

    schema::NodeStore& store() { return schema::treeStore(*window); }

    // The node of the object under the other schema's root (the second), found by its text.
    QModelIndex nodeOf(const std::string& object, const std::string& typeName) {
        const int root = store().childrenOf(0).at(1);
        const QModelIndexList found = store().match(store().indexOf(root), Qt::DisplayRole,
                                                    QString::fromStdString(object + "   (" + typeName + ")"),
                                                    -1, Qt::MatchExactly | Qt::MatchRecursive);
        return found.size() == 1 ? found.front() : QModelIndex();
    }

    // The value itself: the cell draws multi-line text cut at its first line.
    std::string shownMarker() {
        RecordSetModel& model = *window->VEXDC1->model();
        if (model.rowCount() != 1) return "<" + std::to_string(model.rowCount()) + " rows>";
        // The cell draws a value of two lines elided; the editor holds it whole.
        return model.index(0, 0).data(Qt::EditRole).toString().toStdString();
    }

    std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
    std::unique_ptr<frmMain_2> window;
    std::string schemaName;
};

TEST_P(OpenTreeObject, EachNodeOpensItsOwnObject) {
    std::vector<std::pair<std::string, std::string>> cases;
    for (const std::string& table : kTables) cases.emplace_back(table, "Table");
    cases.emplace_back("Dept Payroll", "View");
    std::shared_ptr<dbclient::RecordSet> previous;
    for (const auto& [object, typeName] : cases) {
        SCOPED_TRACE(object);
        const QModelIndex node = nodeOf(object, typeName);
        ASSERT_TRUE(node.isValid());
        window->tvTreeView->setCurrentIndex(node);
        window->mnuTableData->trigger();
        EXPECT_EQ(dialogs->messages(), std::vector<std::string>{});
        dialogs->clear();
        EXPECT_NE(window->VEXDC1->BoundRecordSet(), previous);
        previous = window->VEXDC1->BoundRecordSet();
        EXPECT_EQ(shownMarker(), typeName == "View" ? "the view" : object);
    }
}

TEST_P(OpenTreeObject, DoubleClickOpensTheNodesObjectAndTypedNamesKeepTheirRules) {
    // The demo's emp, typed: found by the default schemas, as before.
    window->tvTreeView->setCurrentIndex(store().indexOf(store().addRoot("")));
    dialogs->answer("emp");
    window->mnuTableData->trigger();
    EXPECT_EQ(dialogs->messages(), std::vector<std::string>{});
    EXPECT_NE(shownMarker(), "emp");

    const QModelIndex node = nodeOf("emp", "Table");
    ASSERT_TRUE(node.isValid());
    for (QModelIndex above = node.parent(); above.isValid(); above = above.parent())
        window->tvTreeView->expand(above);
    window->tvTreeView->scrollTo(node);
    QApplication::processEvents();
    const QRect place = window->tvTreeView->visualRect(node);
    ASSERT_TRUE(window->tvTreeView->viewport()->rect().contains(place.center()));
    // A double-click is a press and release and then the second press.
    QTest::mouseClick(window->tvTreeView->viewport(), Qt::LeftButton, {}, place.center());
    QTest::mouseDClick(window->tvTreeView->viewport(), Qt::LeftButton, {}, place.center());
    EXPECT_EQ(dialogs->messages(), std::vector<std::string>{});
    EXPECT_EQ(shownMarker(), "emp");
}

INSTANTIATE_TEST_SUITE_P(Backends, OpenTreeObject, ::testing::ValuesIn(backends()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
