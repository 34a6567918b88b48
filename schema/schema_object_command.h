// The View menu's Schema Object command: ask for a name and load it as another root.
#pragma once

namespace state {
class MainWindow;
}

namespace schema {

// Proposes "emp" every time; the answer (empty on Cancel) becomes SchemaObjectName and is loaded.
// A failure that leaves the load is shown with its text.
void SchemaObject_Click();

// Connects the window's Schema Object menu entry to the command.
void connectCommands(const state::MainWindow& window);

}  // namespace schema
