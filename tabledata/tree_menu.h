// The tree's context menu: Copy Text and Copy Name of the node, and Table Data when the node is a
// table or a view. Ctrl+C in the tree copies the node's text, Ctrl+Shift+C its name.
#pragma once

#include <QObject>
#include <string>

class QAction;
class QMenu;
class QTreeView;
class frmMain_2;

namespace tabledata {

class TreeMenu : public QObject {
    Q_OBJECT

  public:
    // Owned by the tree.
    explicit TreeMenu(frmMain_2& window);

    // The menu for the tree's current node, not shown; it goes when closed. Null without a node.
    QMenu* build();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    frmMain_2& window_;
    QAction* copyName_ = nullptr;
};

// The name in a node's text: an object node's object as the database spells it, a root node's whole
// text, otherwise the text before the gap that follows the name.
std::string nodeNameToCopy(const frmMain_2& window);
// Puts the current node's text, or its name, on the clipboard; nothing without a node.
void copyNodeText(const frmMain_2& window);
void copyNodeName(const frmMain_2& window);

}  // namespace tabledata
