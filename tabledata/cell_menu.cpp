/*
 * Offers the cell commands as a context menu on the grid and as shortcut keys. The constructor
 * makes three lasting actions and adds them to the grid, so their keys work with no menu open;
 * build puts the same actions into a new menu each time and enables those that fit the cell. The
 * event filter makes the clicked cell current before it calls build, because build and the
 * commands all read the grid's current cell.
 */
#include "tabledata/cell_menu.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>

#include "failure/current_error.h"
#include "grid/data_control.h"
#include "grid/record_set_model.h"
#include "grid/row_view_control.h"
#include "grid/value_kind.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "tabledata/cell_commands.h"
#include "tabledata/row_commands.h"

namespace tabledata {

CellMenu::CellMenu(frmMain_2& window) : QObject(window.DBGrid1), window_(window) {
    // cellMenuOf finds the object by this name among the grid's direct children, so name and
    // parent must match its search.
    setObjectName(QStringLiteral("cellMenuControl"));
    save_ = command("cellSaveValue", "&Save Value As...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                    &SaveValueAs_Click);
    load_ = command("cellLoadValue", "&Load Value From...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L),
                    &LoadValueFrom_Click);
    null_ = command("cellSetNull", "Set to &NULL", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
                    &SetToNull_Click);
    // Both are watched: a mouse request over the cells arrives at the viewport, one from the
    // keyboard at the widget with the focus.
    window.DBGrid1->installEventFilter(this);
    window.DBGrid1->viewport()->installEventFilter(this);
}

QAction* CellMenu::command(const char* name, const char* caption, const QKeySequence& keys,
                           void (*run)(frmMain_2&)) {
    auto* action = new QAction(QString::fromLatin1(caption), window_.DBGrid1);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    // The grid's keys: in the tree they would act on a cell the user is not looking at.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The grid as parent only owns the action; adding it to the grid is what makes the shortcut
    // work there.
    window_.DBGrid1->addAction(action);
    connect(action, &QAction::triggered, this, [this, run] { run(window_); });
    return action;
}

QMenu* CellMenu::build() {
    auto* menu = new QMenu(window_.DBGrid1);
    menu->setObjectName(QStringLiteral("cellMenu"));
    // popup() returns at once, so the menu has to delete itself. The three shared actions belong
    // to the grid and outlive it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    RecordSetModel* model = window_.VEXDC1->model();
    const QModelIndex cell = window_.DBGrid1->currentIndex();
    const std::shared_ptr<dbclient::RecordSet> records = model->recordSet();
    // Stays null when there is no cell or its row cannot be read, and the entries that need a
    // value are then disabled. The local records pointer keeps the record set alive while this is
    // in use.
    const dbclient::Value* value = nullptr;
    if (cell.isValid() && records) {
        try {
            value = &records->row(model->recordRow(cell.row())).at(static_cast<std::size_t>(cell.column()));
        } catch (const Failure& failure) {
            // The menu says so in its head; the commands say it again if chosen.
            menu->addAction(QString::fromStdString(failure.message))->setEnabled(false);
        }
    }
    if (value) {
        QAction* head = menu->addAction(QString::fromStdString(grid::valueSummary(*value)));
        head->setObjectName(QStringLiteral("cellValueSummary"));
        head->setEnabled(false);
        menu->addSeparator();
    }
    // A value is found only when records is set, so testing it first also guards the dereference.
    const bool writable = value && !records->isReadOnly();
    if (auto* copy = window_.findChild<QAction*>(QStringLiteral("mnuEditCopy"))) menu->addAction(copy);
    menu->addAction(save_);
    save_->setEnabled(value && !dbclient::isNull(*value));
    menu->addAction(load_);
    load_->setEnabled(writable);
    menu->addAction(null_);
    null_->setEnabled(writable && !dbclient::isNull(*value));
    if (value) {
        // For other values View Image is left out, not shown disabled.
        if (const auto kind = grid::bytesKind(*value); kind && kind->image) {
            QAction* view = menu->addAction(QStringLiteral("&View Image..."));
            view->setObjectName(QStringLiteral("cellViewImage"));
            connect(view, &QAction::triggered, this, [this] { ViewImage_Click(window_); });
        }
    }
    menu->addSeparator();
    const RowViewControl* rows = rowViewOf(window_);
    QAction* sort = menu->addAction(QStringLiteral("S&ort"));
    sort->setObjectName(QStringLiteral("cellSort"));
    sort->setEnabled(value && rows && rows->hasSource());
    connect(sort, &QAction::triggered, this, [this] { SortByColumn_Click(window_); });
    QAction* filter = menu->addAction(QStringLiteral("&Filter by This Value"));
    filter->setObjectName(QStringLiteral("cellFilterByValue"));
    filter->setEnabled(value && filterableValue(window_));
    connect(filter, &QAction::triggered, this, [this] { FilterByValue_Click(window_); });
    // The shared actions stay enabled for their keys once the menu has gone.
    connect(menu, &QMenu::aboutToHide, this, [this] {
        // A disabled action ignores its shortcut: without this, Save disabled for a NULL cell
        // would stay dead on the next cell too. The commands check the cell themselves.
        for (QAction* action : {save_, load_, null_}) action->setEnabled(true);
    });
    return menu;
}

bool CellMenu::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ContextMenu) return false;
    QTableView* grid = window_.DBGrid1;
    const auto* asked = static_cast<QContextMenuEvent*>(event);
    // A click on the header or a scroll bar is not on a cell.
    if (watched == grid && asked->reason() != QContextMenuEvent::Keyboard) return false;
    // The current cell and its middle serve a request from the keyboard; a mouse click on the
    // viewport replaces both.
    QModelIndex cell = grid->currentIndex();
    QPoint at = grid->viewport()->mapToGlobal(grid->visualRect(cell).center());
    if (watched == grid->viewport() && asked->reason() != QContextMenuEvent::Keyboard) {
        // Below the last row this is invalid. The menu then opens at the mouse but for the cell
        // that is current already.
        cell = grid->indexAt(asked->pos());
        at = asked->globalPos();
    }
    if (cell.isValid() && cell != grid->currentIndex()) {
        // As a click on it would: the row left is written first, and a refusal keeps it current.
        try {
            window_.VEXDC1->setCurrentRow(cell.row());
        } catch (const Failure& failure) {
            CurrentError::set(failure);
            platform::dialogs().messageBox(CurrentError::text());
            // Handled, with no menu: the clicked cell did not become current, and the commands
            // would act on another.
            return true;
        }
        // A cell inside the selection keeps the selection, so that Copy copies all of it.
        const bool selected = grid->selectionModel()->isSelected(cell);
        // With rows 2 to 4 selected, a click in row 3 keeps all three; a click in row 7 selects
        // that cell alone.
        grid->selectionModel()->setCurrentIndex(
            cell, selected ? QItemSelectionModel::NoUpdate : QItemSelectionModel::ClearAndSelect);
    }
    if (!cell.isValid() && !grid->currentIndex().isValid()) return true;
    // The Edit menu's Copy in it copies what has the focus.
    grid->setFocus(Qt::PopupFocusReason);
    build()->popup(at);
    return true;
}

CellMenu* cellMenuOf(const frmMain_2& window) {
    return window.DBGrid1->findChild<CellMenu*>(QStringLiteral("cellMenuControl"),
                                                Qt::FindDirectChildrenOnly);
}

}  // namespace tabledata
