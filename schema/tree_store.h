// The node store behind the main window's tree view.
#pragma once

class frmMain_2;

namespace schema {

class NodeStore;

// The model of window.tvTreeView, which the window made and set on the view.
NodeStore& treeStore(frmMain_2& window);

}  // namespace schema
