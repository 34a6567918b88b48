// The tree's gestures for the Table Data command: Enter on a node, and a double-click anywhere in
// the tree (blank part and expand arrows too), each with the node selected at that moment.
#pragma once

#include <QObject>
#include <functional>

class QTreeView;

namespace tabledata {

class TreeTrigger : public QObject {
  public:
    // Owned by the tree.
    TreeTrigger(QTreeView* tree, std::function<void()> command);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QTreeView* tree_;
    std::function<void()> command_;
};

}  // namespace tabledata
