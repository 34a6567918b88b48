/*
 * StartSysInfo tries two registry values in turn. The first is run as a whole command; the second
 * is only a folder, so the program's name is added and the file tested before the start. When
 * neither value serves, or something fails on the way, showUnavailable puts up the message.
 */
#include "about/start_sys_info.h"

#include <QFileInfo>
#include <algorithm>

#include "about/get_key_value.h"
#include "failure/current_error.h"
#include "platform/dialogs.h"
#include "platform/process_start.h"
#include "platform/registry.h"

namespace about {

namespace {

bool isOrdinaryFile(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    return info.isFile() && !info.isHidden();
}

void showUnavailable() {
    platform::dialogs().messageBox(kSysInfoUnavailable);
}

}  // namespace

std::string programFileOf(const std::string& registryPath) {
    std::string file = registryPath;
    std::replace(file.begin(), file.end(), '\\', '/');
    return file;
}

void StartSysInfo() {
    withHandler(
        [] {
            constexpr auto root = platform::registry::kHkeyLocalMachine;
            std::string path;
            if (GetKeyValue(root, kSysInfoKey, kSysInfoValue, path)) {
                platform::startCommand(path);
                return;
            }
            // The failed call above left path empty. A folder of C:\Tools is tested as
            // C:/Tools/MSINFO32.EXE.
            if (GetKeyValue(root, kSysInfoLocationKey, kSysInfoLocationValue, path) &&
                isOrdinaryFile(programFileOf(path + kSysInfoProgram))) {
                path += kSysInfoProgram;
                // The tested file itself, not a command: a folder may hold spaces.
                platform::startProgram(programFileOf(path));
                return;
            }
            showUnavailable();
        },
        showUnavailable);
}

}  // namespace about
