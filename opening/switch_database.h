// Leaving the database the window shows for another: the checks before, the window after.
#pragma once

class frmMain_2;

namespace opening {

// True when the window may leave its database: no transaction is open and the current row's edits
// are written. Otherwise it has said why not.
bool readyToLeave(frmMain_2& window);

// Shows the database now in Module1::CurrentDatabase as a sign-in does: the old table and tree go,
// and the tree of Module1::SchemaObjectName is loaded.
void showSignedInDatabase(frmMain_2& window);

}  // namespace opening
