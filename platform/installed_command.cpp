#include "platform/installed_command.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>

namespace platform {

namespace {

bool isInstalledProgram(const QString& program) {
    if (!QDir::isAbsolutePath(program)) return false;
    const QFileInfo file(program);
    return file.isFile() && file.isExecutable();
}

}  // namespace

std::optional<QString> firstInstalledCommand(const QString& alternatives) {
    for (const QString& alternative : alternatives.split(QLatin1Char('|'))) {
        const QString command = alternative.trimmed();
        const QStringList words = QProcess::splitCommand(command);
        if (!words.isEmpty() && isInstalledProgram(words.first())) return command;
    }
    return std::nullopt;
}

}  // namespace platform
