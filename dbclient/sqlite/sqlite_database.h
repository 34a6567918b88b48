// An open SQLite database: the connection, its transactions, metadata and record sets.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>

#include "dbclient/db_database.h"

struct sqlite3;

namespace dbclient::sqlite {

class SqliteDatabase : public DbDatabase, public std::enable_shared_from_this<SqliteDatabase> {
  public:
    // Takes ownership of an open connection; `displayName` is how the user named the database.
    SqliteDatabase(sqlite3* handle, std::string displayName);
    ~SqliteDatabase() override;

    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    sqlite3* handle() const { return handle_.get(); }
    // Throws Failure 440 ("<what>: <reason>") unless rc is OK, ROW or DONE; returns rc.
    int check(int rc, const char* what) const;
    // Runs statements that bind nothing and return no rows of interest.
    // Runs `sql`; a failure names `what` (the SQL itself when empty).
    void execute(const std::string& sql, const std::string& what = {}) const;

    const std::string& displayName() const { return displayName_; }
    // The main database file's path, empty for an in-memory or temporary database.
    std::string filePath() const;
    // The file's name without folder and extension ("kolva" for /x/kolva.db): the main schema answers to it.
    std::string fileBaseName() const;

    std::string quoteIdentifier(const std::string& name) const override;

    // Waits up to `timeout` for a lock another connection holds, in short naps that a cancel ends.
    void waitForLocks(std::chrono::milliseconds timeout);
    void cancel() override;
    void clearCancel() override { cancelled_ = false; }
    bool cancelsAtOnce() const override { return true; }
    // A cursor left open between calls (a query's, read forwards) or let go.
    void cursorHeld(bool held) { heldCursors_ += held ? 1 : -1; }
    std::string waitingFor() const override;

  protected:
    std::shared_ptr<MetadataObject> doGetMetadata(const std::string& name) override;
    std::shared_ptr<RecordSet> doOpenRecordSet(const std::string& sql, const RowView& view) override;
    StatementOutcome doExecute(const std::string& sql) override;
    void doBegin() override;
    void doCommit() override;
    void doRollback() override;
    int serverErrorCodeOf(const Failure& failure) const override;
    TransactionTracker& transaction() const override { return transaction_; }
    // SQLite knows whether a transaction is open (it ends some on its own); ask it.
    TransactionState currentTransactionState() const override;

  private:
    static int onBusy(void* self, int attempt);

    struct Closer {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Closer> handle_;
    // What the base records of outcomes; the state itself is read from SQLite.
    mutable TransactionTracker transaction_;
    std::string displayName_;
    std::chrono::milliseconds lockTimeout_{0};
    std::chrono::steady_clock::time_point busySince_;
    std::atomic<bool> cancelled_{false};
    std::atomic<int> heldCursors_{0};
    // When the last nap for a lock began, for a progress text read on another thread.
    std::atomic<std::chrono::steady_clock::rep> lastBusyNap_{0};
    std::string lockText_;
};

// SQLite's identifier quoting: the name in double quotes, each double quote doubled.
std::string quoteSqliteIdentifier(const std::string& name);

}  // namespace dbclient::sqlite
