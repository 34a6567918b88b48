// What every window of the program shares: its name, the dialog font and the program's icon.
#pragma once

namespace app {

// Needs the QApplication; main() calls it before the first window is made.
void setUpApplicationLook();

}  // namespace app
