// The commands on the open table's rows: sorting by a header click, the filter row and refresh by
// key, in the Data menu and on the grid's header.
#pragma once

class frmMain_2;
class RowViewControl;

namespace tabledata {

// Made once for the window by connectRowCommands; null before.
RowViewControl* rowViewOf(const frmMain_2& window);
void connectRowCommands(frmMain_2& window);

}  // namespace tabledata
