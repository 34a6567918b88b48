/*
 * Reads and writes text values in a per-user INI file for each application. Every call opens its
 * own QSettings, so no state is kept here between calls, and both directions build the entry's
 * path with keyPath so that they meet at the same place.
 */
#include "platform/settings.h"

#include <QSettings>

#include "failure/failure.h"

namespace platform {

namespace {

// Every application of ours keeps its settings under the one organization name.
constexpr char kOrganization[] = "kestrivane";

QString keyPath(const std::string& section, const std::string& key) {
    return QString::fromStdString(section) + '/' + QString::fromStdString(key);
}

}  // namespace

std::string readSetting(const std::string& application, const std::string& section, const std::string& key,
                        const std::string& defaultText) {
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, kOrganization,
                             QString::fromStdString(application));
    const QVariant value = settings.value(keyPath(section, key));
    // Only an absent key gives the default; one stored with empty text gives the empty text.
    return value.isValid() ? value.toString().toStdString() : defaultText;
}

void saveSetting(const std::string& application, const std::string& section, const std::string& key,
                 const std::string& text) {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, kOrganization,
                       QString::fromStdString(application));
    settings.setValue(keyPath(section, key), QString::fromStdString(text));
    // setValue changes only memory. Syncing now brings a write error into status() while it can
    // still be thrown.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw Failure(75, "could not save the setting " + key + " to " + settings.fileName().toStdString());
}

}  // namespace platform
