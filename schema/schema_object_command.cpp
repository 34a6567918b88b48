#include "schema/schema_object_command.h"

#include <QAction>

#include "failure/current_error.h"
#include "failure/failure.h"
#include "platform/dialogs.h"
#include "schema/load_schema_tree.h"
#include "state/shared_state.h"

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

void connectCommands(const state::MainWindow& window) {
    QAction* const command = window.schemaObjectCommand();
    if (!command) return;
    QObject::connect(command, &QAction::triggered, command, [] { SchemaObject_Click(); });
}

}  // namespace schema
