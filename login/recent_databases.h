// The databases signed in to lately, newest first, kept in the settings store without passwords.
#pragma once

#include <QString>
#include <vector>

namespace login {

struct RecentDatabase {
    QString database;  // the Database box's text, any password in it left out
    QString userName;
    bool operator==(const RecentDatabase&) const = default;
};

inline constexpr int kMostRecentDatabases = 10;

// Newest first; at most kMostRecentDatabases.
std::vector<RecentDatabase> recentDatabases();
// Puts the sign-in first (once only), drops the oldest beyond the limit. Fails (Failure) when the
// store cannot be written.
void rememberDatabase(const QString& database, const QString& userName);
void forgetDatabase(const RecentDatabase& entry);

// The database and user of the sign-in the program holds now (the last accepted login), password-free.
RecentDatabase currentSignIn();
void setCurrentSignIn(const RecentDatabase& signIn);

// When `database` names a SQLite file by its path: the file's path; else empty.
QString sqliteFileOf(const QString& database);

}  // namespace login
