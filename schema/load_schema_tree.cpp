/*
 * Adds a root node for the current schema name, fetches that schema's metadata from the current
 * database and grows the tree under the root. The fetch runs as separate guarded steps, which also
 * decide whether the view is shown. The walk then runs under its own handler.
 */
#include "schema/load_schema_tree.h"

#include <QTreeView>
#include <memory>

#include "failure/current_error.h"
#include "failure/failure.h"
#include "platform/dialogs.h"
#include "schema/add_metadata_nodes.h"
#include "schema/node_store.h"
#include "schema/tree_store.h"
#include "state/shared_state.h"

namespace Module1 {

namespace {

constexpr int kWalkDepth = 10;

// Turns a null pointer into a failure that the surrounding step can deal with, in place of a null
// dereference.
dbclient::DbDatabase& need(const std::shared_ptr<dbclient::DbDatabase>& database) {
    if (!database) throw failures::missingObject();
    return *database;
}

}  // namespace

void LoadSchemaTree() {
    if (!MainWindow) throw failures::missingObject();
    QTreeView* const view = MainWindow->schemaTree();
    schema::NodeStore& tree = schema::treeStore(*MainWindow);
    const int root = tree.addRoot(SchemaObjectName);
    tree.setImage(root, 1);
    tree.setSelectedImage(root, 2);

    const std::shared_ptr<dbclient::DbDatabase> database = CurrentDatabase;
    std::shared_ptr<dbclient::MetadataObject> metadata;
    {
        SkipOnFailure skip;
        // Cleared before the fetch, so that the code tested below does not stem from an earlier
        // call.
        skip.step([&] { need(database).ResetServerError(); });
        skip.step([&] { metadata = need(database).GetMetadata(SchemaObjectName); });
        if (skip.condition([&] { return need(database).ServerErrorCode() != 0; })) {
            skip.step([&] { platform::dialogs().messageBox("Invalid Schema: " + CurrentError::text()); });
            skip.step([&] { view->hide(); });
        } else {
            skip.step([&] { view->show(); });
        }
    }

    // The walk is entered after an invalid schema too, with metadata possibly still null; the root
    // added above stays in the tree either way.
    withHandler(
        [&] {
            // The batch ends before the handler runs, so the box shows over the nodes added so far.
            const schema::NodeStore::Batch batch(tree);
            AddMetadataNodes(tree, metadata, root, kWalkDepth);
        },
        [] { platform::dialogs().messageBox(CurrentError::text()); });
}

}  // namespace Module1
