/*
 * Builds the row view, the grid's filter header and the menu commands at run time.
 * connectRowCommands creates a RowViewControl as a child of the window, and rowViewOf finds it
 * again by object name, which is how the export command and Find reach the open table. Filter and
 * sort changes go from the header or the Data menu to that control, whose callback stores a record
 * set in Module1 and binds it to VEXDC1. Steps wrapped in guarded turn a Failure into a message.
 */
#include "tabledata/row_commands.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTreeView>

#include "failure/current_error.h"
#include "grid/data_control.h"
#include "grid/export_selection.h"
#include "grid/filter_header.h"
#include "grid/filter_text.h"
#include "grid/grid_clipboard.h"
#include "grid/record_grid.h"
#include "grid/record_set_model.h"
#include "grid/row_view_control.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "state/shared_state.h"
#include "tabledata/export_command.h"
#include "tabledata/find_command.h"
#include "tabledata/tree_menu.h"

namespace tabledata {

namespace {

// A cancelled wait changes nothing and needs no box: the rows stay as they were.
void report(const Failure& failure) {
    // Recorded before the test for a cancel, so CurrentError holds the latest failure even when no
    // box appears; the box takes its text from there.
    CurrentError::set(failure);
    if (failure.message.rfind("cancelled by the user", 0) == 0) return;
    platform::dialogs().messageBox(CurrentError::text());
}

// Qt does not support exceptions passing out of a slot, so a Failure thrown by a menu or header
// action has to end here.
template <typename F>
void guarded(F&& step) {
    try {
        step();
    } catch (const Failure& failure) {
        report(failure);
    }
}

}  // namespace

// The menu owns the action. An empty key sequence gives a command without a shortcut, as Clear
// Filter uses it.
QAction* addWindowCommand(QMenu* menu, const char* name, const char* caption, const QKeySequence& keys) {
    QAction* action = menu->addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    // The grid and the tree both have the keys, wherever the focus is in the window.
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

// Null until connectRowCommands has run. The search covers direct children, so the control must
// keep the window as its parent.
RowViewControl* rowViewOf(const frmMain_2& window) {
    return window.findChild<RowViewControl*>(QStringLiteral("rowView"), Qt::FindDirectChildrenOnly);
}

// The rowView test makes a second call do nothing; without it the menu items and connections would
// be added twice.
void connectRowCommands(frmMain_2& window) {
    auto* grid = qobject_cast<RecordGrid*>(window.DBGrid1);
    if (!grid || rowViewOf(window)) return;
    auto* rows = new RowViewControl(
        window.VEXDC1, grid,
        [&window](std::shared_ptr<dbclient::RecordSet> opened) {
            // The global is set first and then bound, so Module1 and the data control share one
            // record set.
            Module1::CurrentRecordSet = std::move(opened);
            window.VEXDC1->setBoundRecordSet(Module1::CurrentRecordSet);
        },
        &window);
    // Must stay the name rowViewOf looks for.
    rows->setObjectName(QStringLiteral("rowView"));

    auto* header = new FilterHeader(grid);
    header->setObjectName(QStringLiteral("gridHeader"));
    // Read before setHorizontalHeader, which deletes the header it replaces when the table owns
    // it.
    header->setTextElideMode(grid->horizontalHeader()->textElideMode());
    grid->setHorizontalHeader(header);
    QObject::connect(grid->horizontalScrollBar(), &QScrollBar::valueChanged, header,
                     &FilterHeader::placeBoxes);
    // Rebuilds the whole list from the boxes, where the index in texts is the column number. Boxes
    // that yield no filter are left out. setFilters comes last, so a Failure while parsing leaves
    // the rows' filters as they were.
    const auto applyFilters = [rows, header] {
        guarded([&] {
            if (!rows->hasSource()) return;
            std::vector<dbclient::ColumnFilter> filters;
            const std::vector<QString> texts = header->filterTexts();
            for (std::size_t i = 0; i < texts.size(); ++i)
                if (auto filter = grid::parseFilterText(texts[i].toStdString(), static_cast<int>(i)))
                    filters.push_back(std::move(*filter));
            rows->setFilters(std::move(filters));
        });
    };
    QObject::connect(header, &FilterHeader::filtersEdited, rows, applyFilters);
    // Another table opened: its boxes start empty.
    QObject::connect(rows, &RowViewControl::viewChanged, header, [rows, header] {
        // A change that leaves filters in force, such as a new sort, keeps the texts in the boxes.
        if (rows->view().filters.empty()) header->clearFilterTexts();
    });
    // With Ctrl or Shift a header adds its column to the selection, as the row selectors add rows;
    // only a plain click sorts.
    header->viewport()->installEventFilter(grid);
    QObject::connect(header, &QHeaderView::sectionClicked, rows, [rows, header](int column) {
        if (QGuiApplication::keyboardModifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
            // The header turned its arrow on the click; the rows keep their order, and it theirs.
            const auto& sort = rows->view().sort;
            // With the rows sorted by column 2, a Ctrl+click on column 5 moves the arrow to 5 and
            // this puts it back on 2; without a sort the arrow is hidden.
            header->setSortIndicatorShown(sort.has_value());
            if (sort)
                header->setSortIndicator(sort->column,
                                         sort->descending ? Qt::DescendingOrder : Qt::AscendingOrder);
            return;
        }
        guarded([&] {
            if (rows->hasSource()) rows->cycleSort(column);
        });
    });

    // Beside Close, before it: Close stays the last item of its menu.
    auto* exportItem = new QAction(QStringLiteral("&Export..."), window.mnuFile);
    exportItem->setObjectName(QStringLiteral("mnuFileExport"));
    // insertAction does not take ownership; the parent given to the constructor does.
    window.mnuFile->insertAction(window.mnuFileClose, exportItem);
    QObject::connect(exportItem, &QAction::triggered, &window, [&window] { Export_Click(window); });
    auto* exportSelection = new QAction(QStringLiteral("Export &Selection..."), window.mnuFile);
    exportSelection->setObjectName(QStringLiteral("mnuFileExportSelection"));
    // Inserted before Close as well, so it lands between Export and Close.
    window.mnuFile->insertAction(window.mnuFileClose, exportSelection);
    QObject::connect(exportSelection, &QAction::triggered, &window,
                     [&window] { ExportSelection_Click(window); });
    // Offered for a selection of more than one cell; a reset of the rows clears it without a signal.
    const auto offerSelection = [grid, exportSelection] {
        // A view without a model has no selection model, so the pointer is tested before it is
        // used.
        exportSelection->setEnabled(grid->selectionModel() &&
                                    grid::selectsMoreThanOneCell(*grid->selectionModel()));
    };
    // These connections hold for the model and selection model present now. The one to aboutToShow
    // below works the state out afresh when the menu opens, whatever the signals reported.
    if (grid->model()) {
        QObject::connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, exportSelection,
                         offerSelection);
        QObject::connect(grid->model(), &QAbstractItemModel::modelReset, exportSelection, offerSelection);
    }
    QObject::connect(window.mnuFile, &QMenu::aboutToShow, exportSelection, offerSelection);
    // Sets the state at the start, before any signal has come.
    offerSelection();

    QAction* copy = addWindowCommand(window.mnuEdit, "mnuEditCopy", "&Copy", QKeySequence::Copy);
    QObject::connect(copy, &QAction::triggered, grid, [&window, grid] {
        // The tree's node is what the user looks at while the tree has the focus.
        if (window.tvTreeView->hasFocus()) {
            copyNodeText(window);
            return;
        }
        guarded([&] {
            // The cast gives null for a missing model or one of another type, and the copy then
            // does nothing.
            if (auto* model = qobject_cast<RecordSetModel*>(grid->model()))
                grid::copySelection(*grid, *model);
        });
    });
    QAction* paste = addWindowCommand(window.mnuEdit, "mnuEditPaste", "&Paste", QKeySequence::Paste);
    QObject::connect(paste, &QAction::triggered, grid, [grid] {
        guarded([&] {
            // The open editor is closed first; left open, it could later store its old text over a
            // pasted cell.
            grid->commitOpenEditor();
            if (auto* model = qobject_cast<RecordSetModel*>(grid->model())) grid::pasteBlock(*grid, *model);
        });
    });
    // Called here because actions are appended: Find follows Copy and Paste in the Edit menu.
    connectFindCommands(window);
    QAction* filterRow = addWindowCommand(window.mnuData, "mnuDataFilterRow", "&Filter Row",
                                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    filterRow->setCheckable(true);
    QObject::connect(filterRow, &QAction::toggled, header, [header, applyFilters](bool shown) {
        header->setFilterRowVisible(shown);
        // A hidden row filters nothing.
        if (!shown && !header->filterTexts().empty()) {
            // The boxes must be cleared before applyFilters, which reads them; the other way round
            // the old filters would be applied again. Clear Filter keeps the same order.
            header->clearFilterTexts();
            applyFilters();
        }
    });
    QAction* clear = addWindowCommand(window.mnuData, "mnuDataClearFilter", "&Clear Filter", {});
    QObject::connect(clear, &QAction::triggered, header, [header, applyFilters] {
        header->clearFilterTexts();
        applyFilters();
    });
    QAction* unsorted = addWindowCommand(window.mnuData, "mnuDataUnsorted", "&Table's Own Order", {});
    QObject::connect(unsorted, &QAction::triggered, rows, [rows] {
        guarded([&] {
            if (rows->hasSource()) rows->setSort(std::nullopt);
        });
    });
    QAction* refresh =
        addWindowCommand(window.mnuData, "mnuDataRefresh", "&Refresh", QKeySequence(Qt::Key_F5));
    // Goes through the button, so F5 does exactly what a press does, and nothing while the button
    // is disabled.
    QObject::connect(refresh, &QAction::triggered, &window, [&window] { window.CMD_Ref->click(); });
}

}  // namespace tabledata
