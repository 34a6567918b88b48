// kestrivane-password: keeps the login dialog's default password in the desktop keyring.
// The password is read from standard input (not echoed on a terminal), never from the command
// line, where other users could see it; an empty line removes the entry.
#include <qt6keychain/keychain.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>
#include <iostream>
#include <string>

#include "login/default_password.h"
#include "login/keyring_advice.h"
#include "login/keyring_probe.h"

namespace {

constexpr int kKeyringSeconds = 10;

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

void say(const std::string& text) {
    std::fprintf(stderr, "kestrivane-password: %s", text.c_str());
}

// Starts a write, or a delete when `password` is empty. The job deletes itself once it has
// finished; one that never finishes is left to the end of the process.
QKeychain::Job* startJob(const std::string& password) {
    const QString service = QString::fromLatin1(login::kKeyringService);
    QKeychain::Job* job = nullptr;
    if (password.empty()) {
        job = new QKeychain::DeletePasswordJob(service);
    } else {
        auto* write = new QKeychain::WritePasswordJob(service);
        write->setTextData(QString::fromStdString(password));
        job = write;
    }
    job->setAutoDelete(true);
    // Without a keyring the password is not kept at all, rather than kept in a plain file.
    job->setInsecureFallback(false);
    job->setKey(QString::fromLatin1(login::kKeyringKey));
    job->start();
    return job;
}

}  // namespace

int main(int argc, char** argv) {
    const QCoreApplication app(argc, argv);
    if (argc > 1) {
        std::fputs("usage: kestrivane-password < password\n", stderr);
        return 2;
    }
    // The keyring is asked before the password is typed, so that nobody types it for nothing.
    QDeadlineTimer deadline(kKeyringSeconds * 1000);
    const login::KeyringProbe probe = login::probeKeyring(deadline);
    const bool nothingKept = probe.state == login::KeyringState::NoCollection;
    if (probe.state != login::KeyringState::Ready && !nothingKept) {
        say(login::keyringAdvice(probe, kKeyringSeconds));
        return 1;
    }
    const qint64 keyringTimeLeft = deadline.remainingTime();

    const std::string password = readSecretLine();
    if (nothingKept) {
        if (password.empty()) {
            say("the keyring has no collection yet, so it keeps no default password: nothing to remove.\n");
            return 0;
        }
        say(login::keyringAdvice(probe, kKeyringSeconds));
        return 1;
    }

    QEventLoop loop;
    bool finished = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QKeychain::Job* job = startJob(password);
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* done) {
        finished = true;
        error = done->error();
        errorText = done->errorString();
        loop.quit();
    });
    QTimer::singleShot(std::max<qint64>(1, keyringTimeLeft), &loop, &QEventLoop::quit);
    loop.exec();

    if (!finished) {
        say(login::keyringAdvice({login::KeyringState::NoAnswer, {}}, kKeyringSeconds));
        std::fflush(stderr);
        // The keyring library still holds the unfinished job; nothing is to be torn down under it.
        _exit(1);
    }
    if (error == QKeychain::NoError || (password.empty() && error == QKeychain::EntryNotFound)) return 0;
    say(std::string(password.empty() ? "the keyring did not remove the password: "
                                     : "the keyring did not keep the password: ") +
        errorText.toLocal8Bit().toStdString() + "\n");
    return 1;
}
