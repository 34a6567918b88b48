// A real main window over a real database, signed in the way the login dialog does it: load a tree,
// open a table, pick a row, edit a cell, press a button, read what the grid shows.
#pragma once

#include <gtest/gtest.h>

#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <memory>
#include <string>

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

namespace testsupport {

class SignedInWindow {
  public:
    SignedInWindow() {
        platform::installDialogs(dialogs);
        Module1::CurrentSession = dbclient::CreateObject("VexmarInProcServer.XVexSession");
        Module1::CurrentRecordSet.reset();
    }
    ~SignedInWindow() { close(); }
    // Closes the window and the connection; for a holder whose files must outlive the connection.
    void close() {
        Module1::MainWindow = nullptr;
        window.reset();
        Module1::CurrentRecordSet.reset();
        Module1::CurrentDatabase.reset();
        Module1::CurrentSession.reset();
        platform::installDialogs(std::make_shared<platform::ScriptedDialogs>());
    }
    SignedInWindow(const SignedInWindow&) = delete;
    SignedInWindow& operator=(const SignedInWindow&) = delete;

    // Connects to `databaseName`, shows the main window and loads the tree of `schemaObject` (none
    // when it is empty).
    void signIn(const std::string& databaseName, const std::string& schemaObject,
                const std::string& connectString = "/") {
        Module1::CurrentDatabase = Module1::CurrentSession->Connect(databaseName, connectString, 0);
        show(schemaObject);
    }
    // The main window over the database already in Module1::CurrentDatabase, the same way.
    void show(const std::string& schemaObject) {
        Module1::SchemaObjectName = schemaObject;
        window = std::make_unique<frmMain_2>();
        Module1::MainWindow = window.get();
        tabledata::connectCommands(*window);
        window->show();
        if (!schemaObject.empty()) Module1::LoadSchemaTree();
    }
    // Loads the tree of another schema object below the ones shown.
    void load(const std::string& schemaObject) {
        Module1::SchemaObjectName = schemaObject;
        Module1::LoadSchemaTree();
    }

    schema::NodeStore& store() { return schema::treeStore(*window); }
    int nodeCount() {
        int count = 0;
        countBelow(QModelIndex(), count);
        return count;
    }
    QModelIndexList find(const std::string& nodeText) {
        return store().match(store().index(0, 0), Qt::DisplayRole, QString::fromStdString(nodeText), 1,
                             Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
    }
    bool has(const std::string& nodeText) { return !find(nodeText).isEmpty(); }
    // Selects the node with exactly this text (the first one, depth first).
    void select(const std::string& nodeText) {
        const QModelIndexList found = find(nodeText);
        ASSERT_EQ(found.size(), 1) << "no node " << nodeText;
        window->tvTreeView->setCurrentIndex(found.front());
    }
    // Selects the node with this text and runs Table Data; true when the grid shows it.
    bool openTable(const std::string& nodeText) {
        const QModelIndexList found = find(nodeText);
        if (found.size() != 1) return false;
        window->tvTreeView->setCurrentIndex(found.front());
        window->mnuTableData->trigger();
        return window->DBGrid1->isVisible() && window->VEXDC1->isVisible();
    }
    // Table Data on a new, empty root node, answering its prompt for a name with `name`.
    void type(const std::string& name) {
        window->tvTreeView->setCurrentIndex(store().indexOf(store().addRoot("")));
        dialogs->answer(name);
        window->mnuTableData->trigger();
    }
    // The same with no node current, the tree left as it is.
    void typeWithoutNode(const std::string& name) {
        window->tvTreeView->setCurrentIndex({});
        dialogs->answer(name);
        window->mnuTableData->trigger();
    }

    RecordSetModel& model() { return *window->VEXDC1->model(); }
    void chooseRow(int row, int column = 1) { window->DBGrid1->setCurrentIndex(model().index(row, column)); }
    bool edit(int row, int column, const QString& text) {
        chooseRow(row);
        return model().setData(model().index(row, column), text);
    }
    void press(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        // Failures the grid meets while reading are reported through a queued signal.
        QCoreApplication::processEvents();
    }
    QStringList headers() {
        QStringList names;
        for (int c = 0; c < model().columnCount(); ++c)
            names << model().headerData(c, Qt::Horizontal).toString();
        return names;
    }
    QStringList column(int c) {
        while (model().canFetchMore({})) model().fetchMore({});
        QCoreApplication::processEvents();
        QStringList values;
        for (int r = 0; r < model().rowCount(); ++r) values << model().index(r, c).data().toString();
        return values;
    }

    std::shared_ptr<platform::ScriptedDialogs> dialogs = std::make_shared<platform::ScriptedDialogs>();
    std::unique_ptr<frmMain_2> window;

  private:
    void countBelow(const QModelIndex& parent, int& count) {
        for (int r = 0; r < store().rowCount(parent); ++r) {
            ++count;
            countBelow(store().index(r, 0, parent), count);
        }
    }
};

}  // namespace testsupport
