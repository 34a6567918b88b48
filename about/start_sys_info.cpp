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

// Only a program that can run counts as there: anything else would end in the same message later.
bool isOrdinaryProgram(const std::string& path) {
    const QFileInfo info(QString::fromStdString(path));
    return info.isFile() && !info.isHidden() && info.isExecutable();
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
            if (GetKeyValue(root, kSysInfoLocationKey, kSysInfoLocationValue, path) &&
                isOrdinaryProgram(programFileOf(path + kSysInfoProgram))) {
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
