#include "schema/schema_object_command.h"

#include <QAction>

#include "state/shared_state.h"
#include "failure/current_error.h"
#include "failure/failure.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "schema/load_schema_tree.h"

namespace schema {

void SchemaObject_Click() {
    try {
        Module1::SchemaObjectName = "emp";
        Module1::SchemaObjectName = platform::dialogs().inputBox("Schema Object Name:", "Schema Object Name",
                                                                 Module1::SchemaObjectName);
        Module1::LoadSchemaTree();
    } catch (const Failure& failure) {
        // Only a failure before the walk gets here; the load has no handler of its own for it.
        CurrentError::set(failure);
        platform::dialogs().messageBox(CurrentError::text());
    }
}

void connectCommands(frmMain_2& window) {
    if (!window.SchemaObject) return;
    QObject::connect(window.SchemaObject, &QAction::triggered, &window, [] { SchemaObject_Click(); });
}

}  // namespace schema
