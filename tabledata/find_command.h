// Edit > Find (Ctrl+F), Find Next (F3) and Find Previous (Shift+F3): the next row of the grid, in
// its sort and filter, in which a column (any, or the one asked for) contains a text. The database
// finds the row and counts its place; the grid moves there, however far beyond the rows read.
#pragma once

#include <optional>
#include <string>

class frmMain_2;

namespace tabledata {

// "*" (any column) gives nothing; otherwise the column named `name`, exactly or, failing that,
// regardless of ASCII case. Throws Failure when the rows have no such column.
std::optional<int> searchedColumn(const frmMain_2& window, const std::string& name);

// Adds the three commands to the Edit menu, after what is there.
void connectFindCommands(frmMain_2& window);

}  // namespace tabledata
