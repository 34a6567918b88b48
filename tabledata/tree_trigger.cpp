#include "tabledata/tree_trigger.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeView>

namespace tabledata {

TreeTrigger::TreeTrigger(QTreeView* tree, std::function<void()> command)
    : QObject(tree), tree_(tree), command_(std::move(command)) {
    tree->installEventFilter(this);
    tree->viewport()->installEventFilter(this);
}

bool TreeTrigger::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tree_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Keys reach the tree itself only while no node's text is being edited.
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            command_();
            return true;
        }
    }
    // The type first: while the tree is being destroyed it still sends events, and its viewport is
    // no longer there to ask for.
    if (event->type() == QEvent::MouseButtonDblClick && watched == tree_->viewport() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // Before the tree sees it: the tree may expand or collapse, but the selection is the user's.
        command_();
    }
    return false;
}

}  // namespace tabledata
