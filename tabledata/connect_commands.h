// Wires the main window's Table Data command, the seven buttons and the grid to the data control.
#pragma once

class frmMain_2;

namespace tabledata {

// mnuTableData and a double-click on the tree run the Table Data command; each button runs its
// command; the grid's current row moves the record set's current record and follows the data
// control's navigation bar; failures met while the grid reads rows are shown once.
void connectCommands(frmMain_2& window);

// The grid's settings: cells editable, no add-new line or deletion of its own, one header line,
// rows of one fixed height (the vertical header then costs no memory per row's height) and no more
// rows than fit the view's int pixel range.
void configureGrid(frmMain_2& window);

}  // namespace tabledata
