// The commands on the open table's rows: sorting by a header click, the filter row and refresh by
// key, in the Data menu and on the grid's header.
#pragma once

#include <QKeySequence>

class QAction;
class QMenu;
class frmMain_2;
class RowViewControl;

namespace tabledata {

// A command of the window's menus whose keys work wherever the focus is in the window.
QAction* addWindowCommand(QMenu* menu, const char* name, const char* caption, const QKeySequence& keys);

// Made once for the window by connectRowCommands; null before.
RowViewControl* rowViewOf(const frmMain_2& window);
void connectRowCommands(frmMain_2& window);

}  // namespace tabledata
