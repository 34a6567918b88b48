#include "platform/process_start.h"

#include <QProcess>
#include <QStringList>

#include "failure/failure.h"

namespace platform {

namespace {

void start(const QString& program, const QStringList& arguments) {
    if (program.isEmpty()) throw Failure(kCannotStart, "File not found: the command names no program");
    // startDetached reports a program that could not be executed, so a missing or non-executable
    // file is a failure here rather than a silent no-op.
    if (!QProcess::startDetached(program, arguments))
        throw Failure(kCannotStart, "File not found: could not start " + program.toStdString());
}

}  // namespace

void startCommand(const std::string& command) {
    QStringList words = QProcess::splitCommand(QString::fromStdString(command));
    const QString program = words.isEmpty() ? QString() : words.takeFirst();
    start(program, words);
}

void startProgram(const std::string& programPath, const std::vector<std::string>& arguments) {
    QStringList words;
    for (const auto& argument : arguments) words.push_back(QString::fromStdString(argument));
    start(QString::fromStdString(programPath), words);
}

}  // namespace platform
