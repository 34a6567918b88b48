/*
 * Puts copies of the mark-writing program where a test wants them and waits for the file each one
 * leaves when it runs. Both sides agree on the name: the program's path plus ".started".
 */
#include "tests/about/mark_support.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <fstream>

namespace testsupport {

std::string copyMarkWriter(const QString& path, bool executable) {
    // QFile::copy does not overwrite, so an earlier copy has to go first.
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(KV_MARK_WRITER), path)) return {};
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable) permissions |= QFile::ExeOwner;
    QFile::setPermissions(path, permissions);
    return path.toStdString();
}

std::string markOf(const std::string& programPath) {
    return programPath + ".started";
}

std::optional<std::vector<std::string>> waitForMark(const std::string& programPath) {
    const QString mark = QString::fromStdString(markOf(programPath));
    if (!QTest::qWaitFor([&] { return QFileInfo::exists(mark); }, 30000)) return std::nullopt;
    std::vector<std::string> arguments;
    std::ifstream in(mark.toStdString());
    for (std::string line; std::getline(in, line);) arguments.push_back(line);
    return arguments;
}

}  // namespace testsupport
