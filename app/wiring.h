// Connects the main window's menus and buttons to their commands.
#pragma once

class frmMain_2;

void wireMainWindow(frmMain_2& window);
