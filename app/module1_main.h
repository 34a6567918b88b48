// Start-up: sign in, open the main window, load the schema tree.
#pragma once

#include "login/login_defaults.h"

class frmMain_2;

namespace Module1 {

// Returns false when the program is to end at once (the login was cancelled or closed, or no
// window is left open after a fatal error); true when the event loop is to run. `defaults`, from the
// command line, replace the login boxes' design texts.
bool Main(const login::LoginDefaults& defaults = {});

// The main window that Main made, as its form; null before it and after it is gone.
frmMain_2* MainForm();

// Destroys the main window that Main made, if it is still there. main() calls it before the
// application object goes, since widgets must not outlive it.
void DestroyMainWindow();

}  // namespace Module1
