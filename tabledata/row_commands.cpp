#include "tabledata/row_commands.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>

#include "failure/current_error.h"
#include "grid/data_control.h"
#include "grid/record_grid.h"
#include "grid/row_view_control.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "state/shared_state.h"

namespace tabledata {

namespace {

// A cancelled wait changes nothing and needs no box: the rows stay as they were.
void report(const Failure& failure) {
    CurrentError::set(failure);
    if (failure.message.rfind("cancelled by the user", 0) == 0) return;
    platform::dialogs().messageBox(CurrentError::text());
}

template <typename F>
void guarded(F&& step) {
    try {
        step();
    } catch (const Failure& failure) {
        report(failure);
    }
}

QAction* item(QMenu* menu, const char* name, const char* caption, const QKeySequence& keys) {
    QAction* action = menu->addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    // The grid and the tree both have the keys, wherever the focus is in the window.
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

}  // namespace

RowViewControl* rowViewOf(const frmMain_2& window) {
    return window.findChild<RowViewControl*>(QStringLiteral("rowView"), Qt::FindDirectChildrenOnly);
}

void connectRowCommands(frmMain_2& window) {
    auto* grid = qobject_cast<RecordGrid*>(window.DBGrid1);
    if (!grid || rowViewOf(window)) return;
    auto* rows = new RowViewControl(
        window.VEXDC1, grid,
        [&window](std::shared_ptr<dbclient::RecordSet> opened) {
            Module1::CurrentRecordSet = std::move(opened);
            window.VEXDC1->setBoundRecordSet(Module1::CurrentRecordSet);
        },
        &window);
    rows->setObjectName(QStringLiteral("rowView"));

    QHeaderView* header = grid->horizontalHeader();
    header->setSectionsClickable(true);
    QObject::connect(header, &QHeaderView::sectionClicked, rows, [rows](int column) {
        guarded([&] {
            if (rows->hasSource()) rows->cycleSort(column);
        });
    });

    QAction* unsorted = item(window.mnuData, "mnuDataUnsorted", "&Table's Own Order", {});
    QObject::connect(unsorted, &QAction::triggered, rows, [rows] {
        guarded([&] {
            if (rows->hasSource()) rows->setSort(std::nullopt);
        });
    });
    window.mnuData->addSeparator();
    QAction* refresh = item(window.mnuData, "mnuDataRefresh", "&Refresh", QKeySequence(Qt::Key_F5));
    QObject::connect(refresh, &QAction::triggered, &window, [&window] { window.CMD_Ref->click(); });
}

}  // namespace tabledata
