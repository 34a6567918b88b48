#include <QApplication>
#include <QFont>
#include <QFontDatabase>

#include "app/module1_main.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("kestrivane");
    QApplication::setQuitOnLastWindowClosed(true);
    // The forms are laid out in twips for a small dialog font; the desktop's larger default font
    // would cut their captions.
    QFont font = QApplication::font();
    font.setPointSizeF(8.0);
    if (QFontDatabase::hasFamily("DejaVu Sans Condensed"))
        font.setFamilies({"DejaVu Sans Condensed", font.family()});
    QApplication::setFont(font);
    const bool run = Module1::Main();
    const int status = run ? QApplication::exec() : 0;
    Module1::DestroyMainWindow();
    return status;
}
