// Connects the main window's menus and buttons to their commands.
