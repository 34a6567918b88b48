// The View menu's Schema Object command: ask for a name and load it as another root.
#pragma once

class frmMain_2;

namespace schema {

// Proposes "emp" every time; the answer (empty on Cancel) becomes SchemaObjectName and is loaded.
// A failure that leaves the load is shown with its text.
void SchemaObject_Click();

// Connects window.SchemaObject to the command.
void connectCommands(frmMain_2& window);

}  // namespace schema
