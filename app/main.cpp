#include <QApplication>
#include <QCoreApplication>
#include <cstdio>

#include "app/application_look.h"
#include "app/command_line.h"
#include "app/module1_main.h"
#include "platform/guarded_application.h"

namespace {

app::CommandLine commandLineOf(int argc, char** argv) {
    // --help and --version must work with no display, so the command line is read before the
    // window system is asked for anything.
    const QCoreApplication plain(argc, argv);
    return app::readCommandLine(QCoreApplication::arguments());
}

}  // namespace

int main(int argc, char** argv) {
    const app::CommandLine commandLine = commandLineOf(argc, argv);
    if (!commandLine.run) {
        std::fputs(commandLine.output.toLocal8Bit().constData(), stdout);
        std::fputs(commandLine.errorOutput.toLocal8Bit().constData(), stderr);
        return commandLine.exitCode;
    }
    // The arguments were read above; the window system is not to take any of them as its own.
    int programOnly = 1;
    platform::GuardedApplication application(programOnly, argv);
    app::setUpApplicationLook();
    const bool run = Module1::Main(commandLine.defaults);
    const int status = run ? QApplication::exec() : 0;
    Module1::DestroyMainWindow();
    return status;
}
