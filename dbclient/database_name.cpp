/*
 * Sorts a database name into a kind by its text alone, opening and looking up nothing, and cuts a
 * connect string in two. The classifier is a ladder of tests in which the first match wins, so the
 * order of the tests is part of the rule.
 */
#include "dbclient/database_name.h"

namespace dbclient {

namespace {

bool startsWith(const std::string& text, const char* prefix) {
    return text.rfind(prefix, 0) == 0;
}

bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// libpq keyword strings begin with a keyword and "=" ("host=/run/postgresql dbname=x"), which
// tells them from a path that merely holds an "=".
bool looksLikeKeywords(const std::string& text) {
    // The scan skips blanks, takes a run of lower-case letters and underscores, skips blanks again
    // and then wants "=". "host = db1" passes; "data/x=1" fails, since its run "data" stops at
    // "/".
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < text.size() && ((text[i] >= 'a' && text[i] <= 'z') || text[i] == '_')) ++i;
    if (i == start) return false;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    return i < text.size() && text[i] == '=';
}

}  // namespace

DatabaseKind classifyDatabaseName(const std::string& name) {
    if (startsWith(name, "postgresql://") || startsWith(name, "postgres://"))
        return DatabaseKind::PostgresUri;
    if (startsWith(name, "mariadb://") || startsWith(name, "mysql://")) return DatabaseKind::MariaDbUri;
    if (startsWith(name, "file:")) return DatabaseKind::SqliteUri;
    // Must come before the "/" test, or "host=/run/postgresql dbname=x" would be taken for a file
    // path.
    if (looksLikeKeywords(name)) return DatabaseKind::PostgresKeywords;
    if (name.find('/') != std::string::npos) return DatabaseKind::SqlitePath;
    // The suffixes are matched case-sensitively: "sales.db" is a path, while "sales.DB", like an
    // empty name, falls through to the bare name.
    for (const char* suffix : {".db", ".sqlite", ".sqlite3", ".db3"})
        if (endsWith(name, suffix)) return DatabaseKind::SqlitePath;
    return DatabaseKind::SqliteBareName;
}

Credentials splitConnectString(const std::string& connectString) {
    const auto slash = connectString.find('/');
    // Without a "/" the whole string is the user and the password is empty. "ann/a/b" gives user
    // "ann" and password "a/b".
    if (slash == std::string::npos) return {connectString, {}};
    return {connectString.substr(0, slash), connectString.substr(slash + 1)};
}

}  // namespace dbclient
