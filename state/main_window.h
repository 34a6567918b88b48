// What the commands below the forms use of the main window, so they reach it without its form.
#pragma once

class QAction;
class QTreeView;

namespace state {

class MainWindow {
  public:
    // The tree the schema loads into; its model is the window's node store.
    virtual QTreeView* schemaTree() const = 0;
    // The View menu's Schema Object command.
    virtual QAction* schemaObjectCommand() const = 0;

  protected:
    ~MainWindow() = default;
};

}  // namespace state
