/*
 * Runs SQL over one SQLite connection: it executes statements and transactions, passes queries and
 * metadata requests on to helpers, and turns failing result codes into exceptions. Two callbacks
 * registered with SQLite receive the object itself, one polled while a statement runs and one
 * while it waits for a lock. Both read the cancel flag, which is how a cancel reaches work in
 * progress. The lock wait also records when it last slept, and the waiting text shown to the user
 * depends on that time.
 */
#include "dbclient/sqlite/sqlite_database.h"

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <thread>

#include "dbclient/sqlite/sqlite_errors.h"
#include "dbclient/sqlite/sqlite_metadata.h"
#include "dbclient/sqlite/sqlite_record_set.h"
#include "dbclient/sqlite/sqlite_statement.h"

namespace dbclient::sqlite {

namespace {
using RawStatement = std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)>;
}  // namespace

void SqliteDatabase::Closer::operator()(sqlite3* db) const {
    // Unlike sqlite3_close, this accepts unfinalized statements: the connection then lingers until
    // the last of them is finalized.
    sqlite3_close_v2(db);
}

// SQLite keeps `this` as the handler's argument, so the object must stay at one address. The
// handler is polled about every 1000 virtual machine instructions, and a nonzero result ends the
// statement with SQLITE_INTERRUPT.
SqliteDatabase::SqliteDatabase(sqlite3* handle, std::string displayName)
    : handle_(handle), displayName_(std::move(displayName)) {
    // Stops a cancelled statement where sqlite3_interrupt may not be used (see cancel()).
    sqlite3_progress_handler(
        handle_.get(), 1000,
        [](void* self) { return static_cast<SqliteDatabase*>(self)->cancelled_ ? 1 : 0; }, this);
}

SqliteDatabase::~SqliteDatabase() = default;

int SqliteDatabase::check(int rc, const char* what) const {
    if (!succeeded(rc)) throw failureFor(rc, handle_.get(), what);
    return rc;
}

void SqliteDatabase::execute(const std::string& sql, const std::string& what) const {
    char* message = nullptr;
    const int rc = sqlite3_exec(handle_.get(), sql.c_str(), nullptr, nullptr, &message);
    sqlite3_free(message);  // the handle keeps the same text for failureFor
    check(rc, what.empty() ? sql.c_str() : what.c_str());
}

void SqliteDatabase::waitForLocks(std::chrono::milliseconds timeout) {
    lockTimeout_ = timeout;
    const std::string path = filePath();
    lockText_ = "Waiting for a lock on " +
                (path.empty() ? displayName_ : std::filesystem::path(path).filename().string());
    sqlite3_busy_handler(handle_.get(), &SqliteDatabase::onBusy, this);
}

// Returning 1 makes SQLite try the lock again, 0 makes it give up. Attempt 0 starts the clock, so
// each wait gets the full timeout: with 25 ms it naps at about 0, 10 and 20 ms and gives up near
// 30.
int SqliteDatabase::onBusy(void* self, int attempt) {
    auto* const db = static_cast<SqliteDatabase*>(self);
    const auto now = std::chrono::steady_clock::now();
    if (attempt == 0) db->busySince_ = now;
    if (db->cancelled_ || now - db->busySince_ >= db->lockTimeout_) return 0;
    db->lastBusyNap_ = now.time_since_epoch().count();
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return 1;
}

void SqliteDatabase::cancel() {
    cancelled_ = true;
    // The interrupt's flag outlives the statement while a cursor stays open, and would fail the
    // next call too; without one it also stops a count, which the progress handler does not reach.
    if (heldCursors_ == 0) sqlite3_interrupt(handle_.get());
}

std::string SqliteDatabase::waitingFor() const {
    const std::chrono::steady_clock::time_point nap{std::chrono::steady_clock::duration(lastBusyNap_.load())};
    // Naps are 10 ms apart, so a 100 ms window keeps the text steady during a wait and drops it
    // soon after.
    if (std::chrono::steady_clock::now() - nap > std::chrono::milliseconds(100)) return {};
    return lockText_;
}

std::string SqliteDatabase::filePath() const {
    const char* path = sqlite3_db_filename(handle_.get(), "main");
    return path ? path : "";
}

// "/data/shop.v2.db" gives "shop.v2". A leading dot is not taken for an extension, so ".db" stays
// whole, and a database without a file gives an empty name.
std::string SqliteDatabase::fileBaseName() const {
    std::string name = filePath();
    if (const auto slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
    if (const auto dot = name.find_last_of('.'); dot != std::string::npos && dot > 0) name.erase(dot);
    return name;
}

std::shared_ptr<MetadataObject> SqliteDatabase::doGetMetadata(const std::string& name) {
    return describe(shared_from_this(), name);
}

std::shared_ptr<RecordSet> SqliteDatabase::doOpenRecordSet(const std::string& sql, const RowView& view) {
    return openRecordSet(shared_from_this(), sql, PagingLimits::withFirstRead(firstReadRows()), view);
}

StatementOutcome SqliteDatabase::doExecute(const std::string& sql) {
    sqlite3_stmt* raw = nullptr;
    const int prepared =
        sqlite3_prepare_v2(handle_.get(), sql.c_str(), static_cast<int>(sql.size()), &raw, nullptr);
    RawStatement statement(raw, &sqlite3_finalize);
    if (!succeeded(prepared))
        throw StatementFailure(reasonFor(prepared, handle_.get()), sqlite3_error_offset(handle_.get()));
    // Empty or comment-only SQL prepares successfully but yields a null statement.
    if (!statement) throw failures::component("the SQL text holds no statement");
    // A statement with result columns is only prepared here, never stepped, so it has had no
    // effect when this returns.
    if (sqlite3_column_count(statement.get()) > 0) return {true, -1};
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW) rc = sqlite3_step(statement.get());
    if (rc != SQLITE_DONE)
        throw StatementFailure(reasonFor(rc, handle_.get()), sqlite3_error_offset(handle_.get()));
    return {false, sqlite3_changes64(handle_.get())};
}

void SqliteDatabase::doBegin() {
    execute("BEGIN");
}
void SqliteDatabase::doCommit() {
    execute("COMMIT");
}
void SqliteDatabase::doRollback() {
    execute("ROLLBACK");
}

int SqliteDatabase::serverErrorCodeOf(const Failure& failure) const {
    const auto* sqlite = dynamic_cast<const SqliteFailure*>(&failure);
    return sqlite ? sqlite->resultCode : 0;
}

// Asks SQLite instead of tracking doBegin, so a BEGIN run as plain SQL counts too.
TransactionState SqliteDatabase::currentTransactionState() const {
    return sqlite3_get_autocommit(handle_.get()) ? TransactionState::None : TransactionState::Open;
}

std::string SqliteDatabase::quoteIdentifier(const std::string& name) const {
    return quoteSqliteIdentifier(name);
}

std::string quoteSqliteIdentifier(const std::string& name) {
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += '"';
    for (const char c : name) {
        // An inner quote is doubled: a"b becomes "a""b".
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

}  // namespace dbclient::sqlite
