#include "app/application_look.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include "packaging/program_icon.h"
#include "platform/app_title.h"

namespace app {

void setUpApplicationLook() {
    QApplication::setApplicationName(QString::fromLatin1(kApplicationTitle));
    QApplication::setApplicationVersion(QStringLiteral(KV_VERSION));
    // Names the menu entry, so that a desktop can match the windows to it and show its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("kestrivane"));
    QApplication::setQuitOnLastWindowClosed(true);
    // Every window that sets no icon of its own, message boxes included, shows this one.
    QApplication::setWindowIcon(packaging::programWindowIcon());
    // The forms are laid out in twips for a small dialog font; the desktop's larger default font
    // would cut their captions.
    QFont font = QApplication::font();
    font.setPointSizeF(8.0);
    if (QFontDatabase::hasFamily("DejaVu Sans Condensed"))
        font.setFamilies({"DejaVu Sans Condensed", font.family()});
    QApplication::setFont(font);
}

}  // namespace app
