// Shows the about dialog over an empty owner window for a few seconds, for looking at it (screenshots).
#include <QApplication>
#include <QPalette>
#include <QTimer>

#include "about/frmAbout.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("kestrivane"));
    owner.setGeometry(100, 80, 760, 520);
    // A darker owner, so that the dialog's edges show where no window manager draws frames.
    QPalette shade = owner.palette();
    shade.setColor(QPalette::Window, QColor(96, 112, 128));
    owner.setPalette(shade);
    owner.setAutoFillBackground(true);
    owner.show();
    frmAbout dialog(&owner);
    dialog.show();
    QTimer::singleShot(8000, &app, &QApplication::quit);
    return app.exec();
}
