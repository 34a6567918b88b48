#include <QApplication>

#include "app/module1_main.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("kestrivane");
    QApplication::setOrganizationName("kestrivane");
    QApplication::setQuitOnLastWindowClosed(true);
    if (!Module1::Main()) return 0;
    return QApplication::exec();
}
