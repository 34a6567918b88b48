/*
 * Keeps a short list of past sign-ins in an INI file and the present one in memory. Each change
 * reads the whole list, edits it and writes it back, so the file is the only copy of the list.
 * Database names pass through passwordFreeName before they are stored or held.
 */
#include "login/recent_databases.h"

#include <QFileInfo>
#include <QSettings>
#include <algorithm>

#include "dbclient/database_name.h"
#include "dbclient/password_free_name.h"
#include "failure/failure.h"

namespace login {

namespace {

// A section of its own: the window's placement in "Settings" is none of this list's business.
constexpr char kSection[] = "RecentDatabases";

// QSettings cannot be copied; returning the temporary directly builds it in the caller's variable.
QSettings store() {
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("kestrivane"),
                     QStringLiteral("kestrivane"));
}

void save(const std::vector<RecentDatabase>& entries) {
    QSettings settings = store();
    // Clearing the section first leaves no entries behind from a longer list.
    settings.remove(QLatin1String(kSection));
    settings.beginWriteArray(QLatin1String(kSection), static_cast<int>(entries.size()));
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        settings.setArrayIndex(i);
        settings.setValue(QStringLiteral("Database"), entries[i].database);
        settings.setValue(QStringLiteral("UserName"), entries[i].userName);
    }
    settings.endArray();
    // Forces the write now, so that status() reports a failure here and not unnoticed later.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        throw Failure(75, "could not save the recent databases to " + settings.fileName().toStdString());
}

RecentDatabase& current() {
    static RecentDatabase signIn;
    return signIn;
}

}  // namespace

std::vector<RecentDatabase> recentDatabases() {
    QSettings settings = store();
    std::vector<RecentDatabase> entries;
    // A stored count of 25 is cut to 10, and a section that does not exist counts 0.
    const int count = std::min(settings.beginReadArray(QLatin1String(kSection)), kMostRecentDatabases);
    for (int i = 0; i < count; ++i) {
        settings.setArrayIndex(i);
        RecentDatabase entry{settings.value(QStringLiteral("Database")).toString(),
                             settings.value(QStringLiteral("UserName")).toString()};
        if (!entry.database.isEmpty()) entries.push_back(std::move(entry));
    }
    settings.endArray();
    return entries;
}

void rememberDatabase(const QString& database, const QString& userName) {
    const RecentDatabase entry{QString::fromStdString(dbclient::passwordFreeName(database.toStdString())),
                               userName};
    if (entry.database.isEmpty()) return;
    std::vector<RecentDatabase> entries = recentDatabases();
    // Equality covers database and user: signing in to B again as the same user turns A, B into B,
    // A, while another user of B gets a separate entry.
    std::erase(entries, entry);
    entries.insert(entries.begin(), entry);
    if (entries.size() > static_cast<std::size_t>(kMostRecentDatabases)) entries.resize(kMostRecentDatabases);
    save(entries);
}

void forgetDatabase(const RecentDatabase& entry) {
    std::vector<RecentDatabase> entries = recentDatabases();
    // Without a match nothing is written, so that case cannot fail on saving.
    if (std::erase(entries, entry) > 0) save(entries);
}

RecentDatabase currentSignIn() {
    return current();
}

void setCurrentSignIn(const RecentDatabase& signIn) {
    // Kept for the life of the process only; until the first call both fields are empty.
    current() = RecentDatabase{
        QString::fromStdString(dbclient::passwordFreeName(signIn.database.toStdString())), signIn.userName};
}

QString sqliteFileOf(const QString& database) {
    if (dbclient::classifyDatabaseName(database.toStdString()) != dbclient::DatabaseKind::SqlitePath)
        return {};
    return database;
}

}  // namespace login
