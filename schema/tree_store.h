// The node store behind the main window's tree view.
#pragma once

namespace state {
class MainWindow;
}

namespace schema {

class NodeStore;

// The model of the window's schema tree, which the window made and set on the view.
NodeStore& treeStore(const state::MainWindow& window);

}  // namespace schema
