// Start-up: sign in, open the main window, load the schema tree.
#pragma once

namespace Module1 {

// Returns false when the program is to end at once (the login was cancelled or closed, or no
// window is left open after a fatal error).
bool Main();

}  // namespace Module1
