#include <QApplication>

#include "app/module1_main.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("kestrivane");
    QApplication::setOrganizationName("kestrivane");
    QApplication::setQuitOnLastWindowClosed(true);
    const bool run = Module1::Main();
    const int status = run ? QApplication::exec() : 0;
    Module1::DestroyMainWindow();
    return status;
}
