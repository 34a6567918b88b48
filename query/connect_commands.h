// Adds Data > Run SQL… (Ctrl+E) to the main window: the query window for its connection.
#pragma once

class frmMain_2;

namespace query {

class frmQuery;

void connectCommands(frmMain_2& window);
// The window's query window, made at the first Run SQL…; null before.
frmQuery* queryWindowOf(frmMain_2& window);

}  // namespace query
