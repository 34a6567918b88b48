#include "tabledata/tree_menu.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QTreeView>

#include "mainwindow/frmMain_2.h"
#include "schema/node_store.h"
#include "tabledata/table_data_command.h"

namespace tabledata {

namespace {

std::string currentText(const frmMain_2& window) {
    const QModelIndex node = window.tvTreeView->currentIndex();
    return node.isValid() ? node.data(Qt::DisplayRole).toString().toStdString() : std::string();
}

int currentNode(const frmMain_2& window) {
    const schema::NodeStore* nodes = window.tvTreeViewNodes;
    return nodes ? nodes->nodeOf(window.tvTreeView->currentIndex()) : 0;
}

void toClipboard(const std::string& text) {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
}

}  // namespace

std::string nodeNameToCopy(const frmMain_2& window) {
    const schema::NodeStore* nodes = window.tvTreeViewNodes;
    const int node = currentNode(window);
    if (nodes && node != 0) {
        if (const auto object = nodes->objectOf(node)) return object->objectName;
        if (nodes->parentOf(node) == 0) return currentText(window);
    }
    const std::string text = currentText(window);
    // Object and value nodes put three spaces after the name, error nodes one.
    if (const auto gap = text.find("   "); gap != std::string::npos) return text.substr(0, gap);
    return text.substr(0, text.find(' '));
}

void copyNodeText(const frmMain_2& window) {
    if (window.tvTreeView->currentIndex().isValid()) toClipboard(currentText(window));
}

void copyNodeName(const frmMain_2& window) {
    if (window.tvTreeView->currentIndex().isValid()) toClipboard(nodeNameToCopy(window));
}

TreeMenu::TreeMenu(frmMain_2& window) : QObject(window.tvTreeView), window_(window) {
    setObjectName(QStringLiteral("treeMenuControl"));
    copyName_ = new QAction(QStringLiteral("Copy &Name"), window.tvTreeView);
    copyName_->setObjectName(QStringLiteral("treeCopyName"));
    copyName_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    copyName_->setShortcutContext(Qt::WidgetShortcut);
    window.tvTreeView->addAction(copyName_);
    connect(copyName_, &QAction::triggered, this, [this] { copyNodeName(window_); });
    window.tvTreeView->viewport()->installEventFilter(this);
    window.tvTreeView->installEventFilter(this);
}

QMenu* TreeMenu::build() {
    const QModelIndex node = window_.tvTreeView->currentIndex();
    if (!node.isValid()) return nullptr;
    auto* menu = new QMenu(window_.tvTreeView);
    menu->setObjectName(QStringLiteral("treeMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Ctrl+C is the Edit menu's Copy, which copies the node while the tree has the focus.
    QAction* copyText = menu->addAction(QStringLiteral("&Copy Text\t") +
                                        QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText));
    copyText->setObjectName(QStringLiteral("treeCopyText"));
    connect(copyText, &QAction::triggered, this, [this] { copyNodeText(window_); });
    menu->addAction(copyName_);
    const schema::NodeStore* nodes = window_.tvTreeViewNodes;
    if (nodes && nodes->objectOf(nodes->nodeOf(node))) {
        menu->addSeparator();
        // Enter on the node runs it too.
        QAction* open = menu->addAction(QStringLiteral("&Table Data\t") +
                                        QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText));
        open->setObjectName(QStringLiteral("treeTableData"));
        connect(open, &QAction::triggered, this, [this] { TableData_Click(window_); });
    }
    return menu;
}

bool TreeMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ContextMenu) return false;
    QTreeView* tree = window_.tvTreeView;
    const auto* asked = static_cast<QContextMenuEvent*>(event);
    if (watched == tree && asked->reason() != QContextMenuEvent::Keyboard) return false;
    QPoint at = tree->viewport()->mapToGlobal(tree->visualRect(tree->currentIndex()).center());
    if (watched == tree->viewport() && asked->reason() != QContextMenuEvent::Keyboard) {
        const QModelIndex node = tree->indexAt(asked->pos());
        if (!node.isValid()) return true;
        tree->setCurrentIndex(node);
        at = asked->globalPos();
    }
    tree->setFocus(Qt::PopupFocusReason);
    if (QMenu* menu = build()) menu->popup(at);
    return true;
}

}  // namespace tabledata
