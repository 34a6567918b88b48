#include "opening/switch_database.h"

#include <QTableView>
#include <QTreeView>

#include "dbclient/db_database.h"
#include "failure/current_error.h"
#include "grid/data_control.h"
#include "grid/record_grid.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "schema/load_schema_tree.h"
#include "schema/node_store.h"
#include "state/shared_state.h"

namespace opening {

namespace {

bool transactionOpen(const std::shared_ptr<dbclient::DbDatabase>& database) {
    return database && database->transactionState() == dbclient::TransactionState::Open;
}

}  // namespace

bool readyToLeave(frmMain_2& window) {
    // The record set's own connection is the one the transaction buttons act on.
    std::shared_ptr<dbclient::DbDatabase> bound;
    try {
        bound = window.VEXDC1->BoundDatabase();
    } catch (const Failure&) {
    }
    if (transactionOpen(Module1::CurrentDatabase) || transactionOpen(bound)) {
        platform::dialogs().messageBox(
            "A transaction is open: commit or roll back first, then open another database.");
        return false;
    }
    bool written = false;
    withHandler(
        [&] {
            if (auto* grid = qobject_cast<RecordGrid*>(window.DBGrid1)) grid->commitOpenEditor();
            window.VEXDC1->writeCurrentEdits();
            written = true;
        },
        [] { platform::dialogs().messageBox(CurrentError::text()); });
    return written;
}

void showSignedInDatabase(frmMain_2& window) {
    // The rows shown belong to the connection being left; it closes with its last reference.
    window.VEXDC1->setBoundRecordSet(nullptr);
    Module1::CurrentRecordSet.reset();
    window.DBGrid1->hide();
    window.VEXDC1->hide();

    // The old tree's nodes name objects of the other database: a fresh store, as at start.
    auto* fresh = new schema::NodeStore(window.imageList, window.tvTreeView);
    fresh->setObjectName(QStringLiteral("tvTreeViewNodes"));
    schema::NodeStore* old = window.tvTreeViewNodes;
    window.tvTreeView->setModel(fresh);
    window.tvTreeViewNodes = fresh;
    delete old;

    withHandler([] { Module1::LoadSchemaTree(); },
                [] { platform::dialogs().messageBox(CurrentError::text()); });
}

}  // namespace opening
