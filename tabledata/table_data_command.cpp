#include "tabledata/table_data_command.h"

#include <QTableView>
#include <QTreeView>

#include "failure/current_error.h"
#include "grid/data_control.h"
#include "grid/record_grid.h"
#include "grid/row_view_control.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "schema/node_store.h"
#include "state/shared_state.h"
#include "tabledata/is_table_or_view.h"
#include "tabledata/node_name.h"
#include "tabledata/row_commands.h"

namespace tabledata {

namespace {

std::string selectedNodeText(const frmMain_2& window) {
    // No selected node reads as an empty text, so the command asks for the name.
    const QModelIndex node = window.tvTreeView->currentIndex();
    return node.isValid() ? node.data(Qt::DisplayRole).toString().toStdString() : std::string();
}

std::string nameToOpen(const frmMain_2& window) {
    // An object node names its object exactly; its text is for reading, not for finding it again.
    if (window.tvTreeViewNodes && Module1::CurrentDatabase)
        if (const auto object = window.tvTreeViewNodes->objectOf(
                window.tvTreeViewNodes->nodeOf(window.tvTreeView->currentIndex())))
            return nameOfObject(*Module1::CurrentDatabase, *object);
    const schema::NodeStore* nodes = window.tvTreeViewNodes;
    const int node = nodes ? nodes->nodeOf(window.tvTreeView->currentIndex()) : 0;
    const bool root = node != 0 && nodes->parentOf(node) == 0;
    const std::string text = selectedNodeText(window);
    const NodeName cut = root ? nameFromRootText(text) : nameFromNodeText(text);
    switch (cut.kind) {
        case NodeName::Kind::Name:
            return cut.name;
        case NodeName::Kind::Ask:
            return platform::dialogs().inputBox("Table Name:", "Table Name", "");
        case NodeName::Kind::None:
            break;
    }
    return {};
}

}  // namespace

std::string selectAllSql(const dbclient::DbDatabase& database, const dbclient::MetadataObject& object) {
    const std::string objectName = object.objectName();
    if (objectName.empty()) throw failures::missingObject();
    const std::string schemaName = object.schemaName();
    std::string sql = "select * from ";
    if (!schemaName.empty()) sql += database.quoteIdentifier(schemaName) + ".";
    return sql + database.quoteIdentifier(objectName);
}

void TableData_Click(frmMain_2& window) {
    const std::string name = nameToOpen(window);
    if (name.empty()) return;

    const std::shared_ptr<dbclient::MetadataObject> object = checkTableOrView(Module1::CurrentDatabase, name);
    if (!object) return;

    withHandler(
        [&] {
            // The table shown so far is left: its current record's edits are written first.
            auto* grid = qobject_cast<RecordGrid*>(window.DBGrid1);
            if (grid) grid->commitOpenEditor();
            window.VEXDC1->writeCurrentEdits();
            const std::string sql = selectAllSql(*Module1::CurrentDatabase, *object);
            Module1::CurrentDatabase->setFirstReadRows(grid ? grid->firstReadRows() : 0);
            std::shared_ptr<dbclient::RecordSet> opened = Module1::CurrentDatabase->OpenRecordSet(sql, 0);
            Module1::CurrentRecordSet = std::move(opened);
            window.VEXDC1->setBoundRecordSet(Module1::CurrentRecordSet);
            if (RowViewControl* rows = rowViewOf(window)) rows->setSource(Module1::CurrentDatabase, sql);
            window.DBGrid1->setVisible(true);
            window.VEXDC1->setVisible(true);
            // As a data control does, the first record becomes current on opening.
            const QModelIndex first = window.DBGrid1->model()->index(0, 0);
            if (first.isValid()) window.DBGrid1->setCurrentIndex(first);
        },
        [] { platform::dialogs().messageBox(CurrentError::text()); });
}

}  // namespace tabledata
