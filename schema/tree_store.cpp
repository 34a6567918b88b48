#include "schema/tree_store.h"

#include <QTreeView>

#include "failure/failure.h"
#include "mainwindow/frmMain_2.h"
#include "schema/node_store.h"

namespace schema {

NodeStore& treeStore(frmMain_2& window) {
    // The window makes the store; a window whose tree is gone has nothing to load into.
    if (!window.tvTreeView || !window.tvTreeViewNodes || window.tvTreeView->model() != window.tvTreeViewNodes)
        throw failures::missingObject();
    return *window.tvTreeViewNodes;
}

}  // namespace schema
