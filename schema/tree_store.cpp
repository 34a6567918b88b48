#include "schema/tree_store.h"

#include <QTreeView>

#include "app/failure.h"
#include "mainwindow/frmMain_2.h"
#include "schema/node_store.h"

namespace schema {

NodeStore& treeStore(frmMain_2& window) {
    QTreeView* view = window.tvTreeView;
    if (!view) throw failures::missingObject();
    if (auto* store = qobject_cast<NodeStore*>(view->model())) return *store;
    // The store keeps its own copy of the pictures (they are shared, not copied), so it never reads
    // the window's member while the window is being torn down.
    auto* store = new NodeStore(window.imageList, view);
    store->setObjectName("tvTreeViewNodes");
    view->setModel(store);
    return *store;
}

}  // namespace schema
