// A settings store of its own for a test, empty at the start and gone at the end.
#pragma once

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace testsupport {

class PlacementStore {
  public:
    PlacementStore() : original_(currentFolder()) {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
    }
    ~PlacementStore() { QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, original_); }
    PlacementStore(const PlacementStore&) = delete;
    PlacementStore& operator=(const PlacementStore&) = delete;

    QString folder() const { return dir_.path(); }

    // A key of the section the window keeps its placement in.
    void set(const char* key, const QString& text) { store().setValue(path(key), text); }
    QString get(const char* key) const { return store().value(path(key)).toString(); }
    bool has(const char* key) const { return store().contains(path(key)); }
    bool empty() const { return store().allKeys().isEmpty(); }

    static QSettings store() {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, "kestrivane", "kestrivane");
    }

  private:
    static QString path(const char* key) { return QStringLiteral("Settings/") + QLatin1String(key); }
    // The user folder is two levels above the file: FOLDER/organization/application.ini.
    static QString currentFolder() {
        QDir dir = QFileInfo(store().fileName()).dir();
        dir.cdUp();
        return dir.path();
    }

    QString original_;
    QTemporaryDir dir_;
};

}  // namespace testsupport
