/*
 * Joins the main window's controls to the table data commands and keeps the current row of the
 * grid and of the data control the same. The grid gets its model first, because setting a model
 * gives a view a new selection model, and the connections are made to that one. A row change in
 * the grid then goes to setCurrentRow, and one in the control comes back through showRow. If the
 * control refuses, the grid returns to the record that is still current.
 */
#include "tabledata/connect_commands.h"

#include <QAction>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QTreeView>

#include "failure/current_error.h"
#include "grid/data_control.h"
#include "grid/record_grid.h"
#include "grid/record_set_model.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "tabledata/cell_menu.h"
#include "tabledata/record_commands.h"
#include "tabledata/row_commands.h"
#include "tabledata/table_data_command.h"
#include "tabledata/tree_menu.h"
#include "tabledata/tree_trigger.h"

namespace tabledata {

namespace {

// Takes the arguments of DataControl::failed, so that the signal can be connected to it directly.
void showFailure(int number, const QString& message) {
    CurrentError::set(Failure(number, message.toStdString()));
    platform::dialogs().messageBox(CurrentError::text());
}

// `column` -1: the grid's current column.
void showRow(QTableView& grid, int row, int column = -1) {
    if (row < 0) return;
    // Without a current cell the grid's column is -1, which becomes column 0 here.
    if (column < 0) column = std::max(0, grid.currentIndex().column());
    const QModelIndex target = grid.model()->index(row, column);
    grid.setCurrentIndex(target);
    grid.scrollTo(target);
}

void showCurrentRecord(QTableView& grid, DataControl& control, int column = -1) {
    // The model's current record is a record number, while the grid needs a row; reveal gives that
    // row, and showRow ignores a negative one.
    showRow(grid, control.model()->reveal(control.model()->currentRecord()), column);
}

void onClick(frmMain_2& window, QPushButton* button, void (*command)(frmMain_2&)) {
    QObject::connect(button, &QPushButton::clicked, &window, [&window, command] { command(window); });
}

}  // namespace

void configureGrid(frmMain_2& window) {
    QTableView* grid = window.DBGrid1;
    RecordSetModel* model = window.VEXDC1->model();
    if (grid->model() != model) grid->setModel(model);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    grid->horizontalHeader()->setVisible(true);
    grid->setWordWrap(false);
    // One height for every row: the grid counts screens in rows.
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

void connectCommands(frmMain_2& window) {
    configureGrid(window);

    QObject::connect(window.mnuTableData, &QAction::triggered, &window,
                     [&window] { TableData_Click(window); });
    new TreeTrigger(window.tvTreeView, [&window] { TableData_Click(window); });

    onClick(window, window.Cmd_insert, &Cmd_insert_Click);
    onClick(window, window.CMD_Del, &CMD_Del_Click);
    onClick(window, window.CMD_upd, &CMD_upd_Click);
    onClick(window, window.CMD_Ref, &CMD_Ref_Click);
    onClick(window, window.CMD_Sub, &CMD_Sub_Click);
    onClick(window, window.Cmd_Cmt, &Cmd_Cmt_Click);
    onClick(window, window.Cmd_RBK, &Cmd_RBK_Click);
    connectRowCommands(window);
    // A second CellMenu would put the same shortcuts on the grid twice, and Qt runs neither action
    // of an ambiguous shortcut.
    if (!cellMenuOf(window)) new CellMenu(window);
    if (!window.tvTreeView->findChild<TreeMenu*>(QString(), Qt::FindDirectChildrenOnly)) new TreeMenu(window);

    DataControl* control = window.VEXDC1;
    QTableView* grid = window.DBGrid1;
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, control,
                     [control, grid](const QModelIndex& current) {
                         try {
                             // -1 tells the control that the grid has no current row.
                             control->setCurrentRow(current.isValid() ? current.row() : -1);
                         } catch (const Failure& failure) {
                             // The row left could not be written, so it stays current with its
                             // edits. The grid goes back once the click or key that moved it is
                             // done, or that event would select the refused row after all.
                             QTimer::singleShot(0, grid, [control, grid, failure] {
                                 // The failure was captured by value, since the caught one is gone
                                 // by now. The grid goes back before the box opens, so the message
                                 // appears over the row it is about.
                                 showCurrentRecord(*grid, *control);
                                 showFailure(failure.number, QString::fromStdString(failure.message));
                             });
                             return;
                         }
                         // Writing a pending row read the rows again; the user's column stays.
                         if (grid->currentIndex().row() != control->model()->currentRow())
                             showCurrentRecord(*grid, *control, current.column());
                     });
    // The way back from control to grid. The two connections do not chase each other: the
    // selection model reports a row change only when the row differs.
    QObject::connect(control, &DataControl::currentRowChanged, grid,
                     [grid](int row) { showRow(*grid, row); });
    // Only a RecordGrid can commit its open editor. Doing so before a move puts the typed text
    // into the row being left.
    if (auto* records = qobject_cast<RecordGrid*>(grid))
        QObject::connect(control, &DataControl::aboutToMove, records, &RecordGrid::commitOpenEditor);
    // Queued: the grid meets these while painting, where no box may open.
    QObject::connect(control, &DataControl::failed, &window, &showFailure, Qt::QueuedConnection);
}

}  // namespace tabledata
