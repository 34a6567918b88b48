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

#include "app/shared_state.h"
#include "dbclient/db_session.h"
#include "grid/data_control.h"
#include "grid/record_set_model.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "schema/load_schema_tree.h"
#include "schema/node_store.h"
#include "schema/tree_store.h"
#include "tabledata/connect_commands.h"

namespace testsupport {

class SignedInWindow {
  public:
    SignedInWindow() {
        platform::installDialogs(boxes);
        Module1::CurrentSession = dbclient::CreateObject("VexmarInProcServer.XVexSession");
    }
    ~SignedInWindow() {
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

    // Selects the tree node with this text and runs Table Data; true when the grid shows it.
    bool openTable(const std::string& nodeText) {
        const QModelIndexList found =
            store().match(store().index(0, 0), Qt::DisplayRole, QString::fromStdString(nodeText), 1,
                          Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
        if (found.size() != 1) return false;
        window->tvTreeView->setCurrentIndex(found.front());
        window->mnuTableData->trigger();
        return window->DBGrid1->isVisible() && window->VEXDC1->isVisible();
    }

    RecordSetModel& model() { return *window->VEXDC1->model(); }
    void chooseRow(int row) { window->DBGrid1->setCurrentIndex(model().index(row, 1)); }
    bool edit(int row, int column, const QString& text) {
        chooseRow(row);
        return model().setData(model().index(row, column), text);
    }
    void press(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        // Failures the grid meets while reading are reported through a queued signal.
        QCoreApplication::processEvents();
    }
    QStringList column(int c) {
        while (model().canFetchMore({})) model().fetchMore({});
        QCoreApplication::processEvents();
        QStringList values;
        for (int r = 0; r < model().rowCount(); ++r) values << model().index(r, c).data().toString();
        return values;
    }

    std::shared_ptr<platform::ScriptedDialogs> boxes = std::make_shared<platform::ScriptedDialogs>();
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
