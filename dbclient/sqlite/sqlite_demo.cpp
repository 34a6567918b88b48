/*
 * Creates the demo database on first use and leaves an existing file alone. The script runs into a
 * temporary file beside the target, which is renamed into place only once complete, so other
 * starts never see a half-built database under the final name.
 */
#include "dbclient/sqlite/sqlite_demo.h"

#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <random>
#include <system_error>

#include "dbclient/sqlite/sqlite_errors.h"
#include "resources/demo_script.h"

namespace dbclient::sqlite {

namespace {

namespace fs = std::filesystem;

struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

void check(int rc, sqlite3* db, const std::string& what) {
    if (!succeeded(rc)) throw failureFor(rc, db, what);
}

void build(const fs::path& path) {
    sqlite3* raw = nullptr;
    // NOFOLLOW makes SQLite refuse a path that is a symbolic link.
    const int rc = sqlite3_open_v2(
        path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOFOLLOW, nullptr);
    // Owns the handle before the check, so a failed open closes it too.
    const std::unique_ptr<sqlite3, Closer> db(raw);
    const std::string what = "making the demo database " + path.string();
    check(rc, db.get(), what);
    // One transaction around the script spares a separate commit for each statement.
    const std::string script = "BEGIN;\n" + std::string(resources::kolvaScript()) + "\nCOMMIT;";
    char* message = nullptr;
    const int execRc = sqlite3_exec(db.get(), script.c_str(), nullptr, nullptr, &message);
    sqlite3_free(message);
    check(execRc, db.get(), what);
}

// Process id and random number keep two simultaneous starts from writing the same temporary file.
std::string uniqueSuffix() {
    std::random_device random;
    return ".part-" + std::to_string(::getpid()) + "-" + std::to_string(random());
}

}  // namespace

void ensureDemoDatabase(const std::string& pathText) {
    const fs::path path(pathText);
    std::error_code error;
    if (fs::exists(path, error)) return;
    fs::create_directories(path.parent_path(), error);
    if (error)
        throw failures::component("cannot make the folder " + path.parent_path().string() + ": " +
                                  error.message());

    const fs::path part = fs::path(pathText + uniqueSuffix());
    try {
        build(part);
    } catch (...) {
        fs::remove(part, error);
        // SQLite names its rollback journal after the database file, with "-journal" added.
        fs::remove(fs::path(part.string() + "-journal"), error);
        throw;
    }
    // Another start may have finished first; both copies are complete, so either may win.
    fs::rename(part, path, error);
    if (error) {
        const std::string reason = error.message();
        fs::remove(part, error);
        // A failed rename is no error if the target exists by now, since another start has
        // supplied it.
        if (!fs::exists(path, error))
            throw failures::component("cannot make the demo database " + pathText + ": " + reason);
    }
}

}  // namespace dbclient::sqlite
