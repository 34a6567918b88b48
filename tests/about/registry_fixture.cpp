/*
 * Points the program's registry at an INI file in a temporary folder, which set() fills entry by
 * entry. The destructor installs a registry on a file that is never written.
 */
#include "tests/about/registry_fixture.h"

#include <QSettings>

namespace testsupport {

RegistryFixture::RegistryFixture() : path_(dir_.filePath(QStringLiteral("registry.ini"))) {
    registry_ = std::make_shared<platform::MachineRegistry>(path_);
    platform::installMachineRegistry(registry_);
}

RegistryFixture::~RegistryFixture() {
    // Whatever runs next must not fall back to the machine's real registry file.
    platform::installMachineRegistry(
        std::make_shared<platform::MachineRegistry>(dir_.filePath(QStringLiteral("gone.ini"))));
}

void RegistryFixture::set(const std::string& key, const std::string& name, const std::string& entry) {
    QString group = QString::fromStdString(key);
    // QSettings separates groups with slashes.
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QSettings file(path_, QSettings::IniFormat);
    file.setValue(group + QLatin1Char('/') + QString::fromStdString(name), QString::fromStdString(entry));
    // Written out now, so that a lookup through the file sees the entry.
    file.sync();
}

}  // namespace testsupport
