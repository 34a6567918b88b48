// The node store behind the main window's tree view.
#pragma once

class frmMain_2;

namespace schema {

class NodeStore;

// The model of window.tvTreeView, made with the window's image list and set on the view on first use.
NodeStore& treeStore(frmMain_2& window);

}  // namespace schema
