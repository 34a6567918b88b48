#include "about/about_command.h"

#include <QAction>
#include <QPointer>

#include "about/frmAbout.h"
#include "mainwindow/frmMain_2.h"

namespace about {

void connectCommands(frmMain_2& window) {
    if (window.mnuHelpAbout) connectAboutCommand(*window.mnuHelpAbout, window);
}

void connectAboutCommand(QAction& action, QWidget& owner) {
    QObject::connect(&action, &QAction::triggered, &owner, [&owner] { showAbout(owner); });
}

void showAbout(QWidget& owner) {
    // The owner may take its children down with it while the dialog runs (closing the main window).
    const QPointer<frmAbout> dialog = new frmAbout(&owner);
    dialog->exec();
    delete dialog.data();
}

}  // namespace about
