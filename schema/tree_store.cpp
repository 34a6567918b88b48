#include "schema/tree_store.h"

#include <QTreeView>

#include "failure/failure.h"
#include "schema/node_store.h"
#include "state/main_window.h"

namespace schema {

NodeStore& treeStore(const state::MainWindow& window) {
    // The window makes the store; a window whose tree is gone has nothing to load into.
    QTreeView* const view = window.schemaTree();
    auto* const store = view ? qobject_cast<NodeStore*>(view->model()) : nullptr;
    if (!store) throw failures::missingObject();
    return *store;
}

}  // namespace schema
