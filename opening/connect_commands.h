// Adds File > Open Database…, Open File… and Recent Databases to the main window, and lets a file
// dropped on it open.
#pragma once

class frmMain_2;

namespace opening {

void connectCommands(frmMain_2& window);

}  // namespace opening
