/*
 * Turns a database name and its kind into an open, configured connection. The open function picks
 * the path or URI and the flags, has the target's file type checked where it names a file, and
 * passes both to openHandle. That wraps the raw handle, sets the lock wait, switches foreign keys
 * on and reads the schema, so a bad file fails at open and not at the first query. Bare names are
 * looked up in the data folder, a process-wide setting that falls back to the environment.
 */
#include "dbclient/sqlite/sqlite_connect.h"

#include <sqlite3.h>

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "dbclient/sqlite/sqlite_database.h"
#include "dbclient/sqlite/sqlite_demo.h"
#include "dbclient/sqlite/sqlite_errors.h"

namespace dbclient::sqlite {

namespace {

namespace fs = std::filesystem;

// Set before the first statement runs, so the schema read during opening waits for another
// connection's lock too.
constexpr std::chrono::milliseconds kLockTimeout{5000};

// The static inside the function is built on first use, so the setter works even during static
// initialisation. Setter and reader share it through the reference.
std::string& dataFolderSetting() {
    static std::string folder;
    return folder;
}

// Only an explicit mode=rwc (or an in-memory database) may create a file through a URI.
bool uriMayCreate(const std::string& uri) {
    const auto query = uri.find('?');
    if (query == std::string::npos) return false;
    std::size_t at = query + 1;
    // Compares whole parameters: "file:a.db?cache=shared&mode=rwc" first yields "cache=shared",
    // then "mode=rwc" and true. "mode=rw" does not match.
    while (at <= uri.size()) {
        const auto end = std::min(uri.find_first_of("&#", at), uri.size());
        const std::string parameter = uri.substr(at, end - at);
        if (parameter == "mode=rwc" || parameter == "mode=memory") return true;
        // A '#' starts the fragment, so a mode written after it does not count.
        if (end >= uri.size() || uri[end] == '#') break;
        at = end + 1;
    }
    return false;
}

// Callers rely on this never returning: openHandle uses the raw handle right after its null check.
[[noreturn]] void cannotOpen(const std::string& name, const std::string& reason) {
    throw failures::component("cannot open SQLite database \"" + name + "\": " + reason);
}

// Devices, pipes and sockets read as an empty database or never answer; only a regular file is one.
void requireDatabaseFile(const std::string& name, const std::string& path, const fs::file_status& status) {
    if (fs::is_regular_file(status)) return;
    const char* what = "not a regular file";
    if (fs::is_directory(status)) what = "a folder";
    if (fs::is_character_file(status)) what = "a character device";
    if (fs::is_block_file(status)) what = "a block device";
    if (fs::is_fifo(status)) what = "a FIFO (named pipe)";
    if (fs::is_socket(status)) what = "a socket";
    cannotOpen(name, path + " is " + what + ", not a database file");
}

// The error_code overload does not throw. A failed lookup gives a status that one of the two
// checks refuses, so the caller gets a Failure with the database name.
void requireExistingFile(const std::string& name, const std::string& path) {
    std::error_code error;
    const auto status = fs::status(path, error);
    if (!fs::exists(status)) cannotOpen(name, "no such file " + path);
    requireDatabaseFile(name, path, status);
}

// The file a "file:" URI names, by SQLite's URI rules (authority skipped, query and fragment cut,
// %XX decoded). SQLite opens the file before any check could see it, and opening a pipe read-only
// never returns, so what the URI names is looked at first.
std::string uriFile(const std::string& uri) {
    // The prefix is cut by length alone, so the caller must pass a name that starts with "file:".
    std::string rest = uri.substr(std::string_view("file:").size());
    if (rest.rfind("//", 0) == 0) {
        const auto slash = rest.find('/', 2);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash);
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::string file;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        unsigned char byte = 0;
        const char* const digits = rest.data() + i + 1;
        // Both characters after '%' must be hex digits: "%20" becomes a space, while "%4g" stops
        // after one digit and is copied as written.
        if (rest[i] == '%' && i + 2 < rest.size() &&
            std::from_chars(digits, digits + 2, byte, 16).ptr == digits + 2) {
            file.push_back(static_cast<char>(byte));
            i += 2;
        } else {
            file.push_back(rest[i]);
        }
    }
    return file;
}

void requireUriFile(const std::string& uri) {
    const std::string file = uriFile(uri);
    // Neither an empty name nor ":memory:" stands for a file on disk, so there is nothing to look
    // at.
    if (file.empty() || file == ":memory:") return;
    std::error_code error;
    const auto status = fs::status(file, error);
    // A missing file passes here. SQLite then refuses it, unless the flags allow creating it.
    if (fs::exists(status)) requireDatabaseFile(uri, file, status);
}

std::shared_ptr<DbDatabase> openHandle(const std::string& name, const std::string& target, int flags) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(target.c_str(), &raw, flags, nullptr);
    // The handle is owned from here on, even when the open failed.
    auto database = std::make_shared<SqliteDatabase>(raw, name);
    // SQLite leaves the handle null only when it cannot allocate one. Otherwise a failed open
    // still gives a handle, which holds the reason read on the next line.
    if (!raw) cannotOpen(name, "out of memory");
    if (rc != SQLITE_OK) cannotOpen(name, reasonFor(rc, raw));
    sqlite3_extended_result_codes(raw, 1);
    database->waitForLocks(kLockTimeout);
    try {
        // SQLite keeps this setting per connection and not in the file, so each open has to repeat
        // it.
        database->execute("PRAGMA foreign_keys = ON");
        // Opening is lazy in SQLite: reading the schema now makes a damaged or foreign file fail here.
        database->execute("SELECT count(*) FROM sqlite_schema");
    } catch (const Failure& failure) {
        cannotOpen(name, failure.message);
    }
    return database;
}

}  // namespace

void setDataFolder(std::string folder) {
    dataFolderSetting() = std::move(folder);
}

std::string dataFolder() {
    if (!dataFolderSetting().empty()) return dataFolderSetting();
    // A variable that is set but empty counts as unset, otherwise the path would start at the root
    // folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/kestrivane";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/kestrivane";
    return ".";
}

std::shared_ptr<DbDatabase> open(const std::string& databaseName, DatabaseKind kind) {
    switch (kind) {
        case DatabaseKind::SqliteUri: {
            // The URI flag is given for this kind only; the other kinds pass their text as a plain
            // path.
            int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI;
            if (uriMayCreate(databaseName)) flags |= SQLITE_OPEN_CREATE;
            requireUriFile(databaseName);
            return openHandle(databaseName, databaseName, flags);
        }
        case DatabaseKind::SqlitePath:
            requireExistingFile(databaseName, databaseName);
            return openHandle(databaseName, databaseName, SQLITE_OPEN_READWRITE);
        case DatabaseKind::SqliteBareName: {
            if (databaseName.empty()) throw failures::component("cannot open SQLite database: no name given");
            if (databaseName == "." || databaseName == "..") cannotOpen(databaseName, "not a database name");
            const std::string path = dataFolder() + "/" + databaseName + ".db";
            // Must come before the existence check, which would refuse the demo database on a
            // first start.
            if (databaseName == kDemoDatabaseName) ensureDemoDatabase(path);
            requireExistingFile(databaseName, path);
            return openHandle(databaseName, path, SQLITE_OPEN_READWRITE);
        }
        default:
            throw failures::component("\"" + databaseName + "\" does not name an SQLite database");
    }
}

}  // namespace dbclient::sqlite
