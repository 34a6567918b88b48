// Loading the schema object named by SchemaObjectName as a new root of the main window's tree.
#pragma once

namespace Module1 {

// Adds a root for SchemaObjectName and walks its metadata ten levels deep. An invalid schema gives
// "Invalid Schema: " and hides the tree; a failure of the walk is shown with its text alone. A
// failure before the walk starts (no main window) passes to the caller.
void LoadSchemaTree();

}  // namespace Module1
