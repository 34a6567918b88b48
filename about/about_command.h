// Help > About: the about dialog, shown modally over the main window.
#pragma once

class QAction;
class QWidget;
class frmMain_2;

namespace about {

// Help > About of the main window shows the about dialog.
void connectCommands(frmMain_2& window);

// Triggering action shows a fresh about dialog over owner.
void connectAboutCommand(QAction& action, QWidget& owner);

// Shows a fresh about dialog modally over owner and returns once it is closed; the dialog is gone then.
void showAbout(QWidget& owner);

}  // namespace about
