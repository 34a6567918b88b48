// File > Open Database…, File > Open File…, the recent databases and a dropped file: another
// database in the same window.
#pragma once

#include <QString>
#include <functional>

#include "login/recent_databases.h"

class frmMain_2;

namespace opening {

// The login dialog again, filled with the database signed in to; on OK the window shows the new one.
void OpenDatabase_Click(frmMain_2& window);
// Asks for a SQLite file and opens it, schema object "main".
void OpenFile_Click(frmMain_2& window);
// Opens the SQLite file at `path` without asking for it (a dropped file, a recent file).
void openFile(frmMain_2& window, const QString& path);
// A recent database: a file opens at once (or, gone, is said to be gone and taken off the list);
// anything else shows the login dialog filled with it.
void openRecent(frmMain_2& window, const login::RecentDatabase& entry);

// How Open File asks for the file; tests answer in its place. Empty: cancelled.
using FileChooser = std::function<QString(frmMain_2& window)>;
void installFileChooser(FileChooser chooser);

}  // namespace opening
