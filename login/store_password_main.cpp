// kestrivane-password: keeps the login dialog's default password in the desktop keyring.
// The password is read from standard input (not echoed on a terminal), never from the command
// line, where other users could see it; an empty line removes the entry.
#include <qt6keychain/keychain.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <cstdio>
#include <iostream>
#include <string>

#include "login/default_password.h"

namespace {

std::string readSecretLine() {
    termios saved{};
    const bool terminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (terminal) {
        std::fputs("Default password for the kestrivane login (empty to remove): ", stderr);
        termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (terminal) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    return line;
}

// Runs a keyring job to its end; returns its error text, empty on success.
QString run(QKeychain::Job& job) {
    QEventLoop loop;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    job.start();
    loop.exec();
    return job.error() == QKeychain::NoError ? QString() : job.errorString();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc > 1) {
        std::fputs("usage: kestrivane-password < password\n", stderr);
        return 2;
    }
    const std::string password = readSecretLine();
    const QString service = QString::fromLatin1(login::kKeyringService);
    const QString key = QString::fromLatin1(login::kKeyringKey);

    QString error;
    if (password.empty()) {
        QKeychain::DeletePasswordJob job(service);
        job.setAutoDelete(false);
        job.setInsecureFallback(false);
        job.setKey(key);
        error = run(job);
    } else {
        QKeychain::WritePasswordJob job(service);
        job.setAutoDelete(false);
        // Without a keyring the password is not kept at all, rather than kept in a plain file.
        job.setInsecureFallback(false);
        job.setKey(key);
        job.setTextData(QString::fromStdString(password));
        error = run(job);
    }
    if (!error.isEmpty()) {
        std::fprintf(stderr, "kestrivane-password: the keyring refused: %s\n",
                     error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
