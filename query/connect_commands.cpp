#include "query/connect_commands.h"

#include <QAction>
#include <QMenu>

#include "mainwindow/frmMain_2.h"
#include "query/frmQuery.h"

namespace query {

frmQuery* queryWindowOf(frmMain_2& window) {
    return window.findChild<frmQuery*>(QStringLiteral("frmQuery"), Qt::FindDirectChildrenOnly);
}

void connectCommands(frmMain_2& window) {
    auto* runSql = new QAction(QStringLiteral("&Run SQL..."), window.mnuData);
    runSql->setObjectName(QStringLiteral("mnuDataRunSql"));
    runSql->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    window.mnuData->addAction(runSql);
    QObject::connect(runSql, &QAction::triggered, &window, [&window] {
        frmQuery* editor = queryWindowOf(window);
        if (!editor) editor = new frmQuery(window);  // owned by the main window
        editor->show();
        editor->raise();
        editor->activateWindow();
    });
}

}  // namespace query
