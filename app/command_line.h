// The program's command line: kestrivane [--user NAME] [--schema OBJECT] [DATABASE].
#pragma once

#include <QString>
#include <QStringList>

#include "login/login_defaults.h"

namespace app {

struct CommandLine {
    // True when the login is to show; false when `output` is all there is to do (help, version,
    // a bad option), and the program ends with `exitCode`.
    bool run = true;
    int exitCode = 0;
    QString output;       // for standard output
    QString errorOutput;  // for standard error
    login::LoginDefaults defaults;
};

// `arguments` begins with the program's name, as QCoreApplication::arguments() does. Needs no
// window system, so it runs before any window exists.
CommandLine readCommandLine(const QStringList& arguments);

}  // namespace app
