// A PostgreSQL database: metadata, record sets and the transaction of one libpq connection.
#pragma once

#include <memory>
#include <string>

#include "dbclient/db_database.h"
#include "dbclient/postgres/pg_table_info.h"

namespace dbclient::postgres {

class PgConnection;

class PgDatabase : public DbDatabase, public std::enable_shared_from_this<PgDatabase> {
  public:
    static std::shared_ptr<PgDatabase> create(std::shared_ptr<PgConnection> connection);

    std::string quoteIdentifier(const std::string& name) const override;
    void cancel() override;
    void clearCancel() override;

    const std::shared_ptr<PgConnection>& connection() const { return connection_; }
    // The table GetMetadata described last, when `chain` names it as it was then, once: a guess
    // at what opening it will find, which the opening checks with the server.
    std::optional<TableInfo> takeDescribed(const std::string& chain);
    // The table a record set has just opened, for its next opening (another sort or filter of
    // it), once: that opening's first read checks that its columns are still the ones read.
    void rememberOpened(OpenedTable table) { opened_ = std::move(table); }
    std::optional<OpenedTable> takeOpened(const std::string& chain);

  protected:
    std::shared_ptr<MetadataObject> doGetMetadata(const std::string& name) override;
    std::shared_ptr<RecordSet> doOpenRecordSet(const std::string& sql, const RowView& view) override;
    StatementOutcome doExecute(const std::string& sql) override;
    void doBegin() override;
    void doCommit() override;
    void doRollback() override;
    int serverErrorCodeOf(const Failure& failure) const override;
    ConnectionLoss connectionLossOf(const Failure& failure) const override;
    bool serverEndedTransaction() const override;
    TransactionTracker& transaction() const override;

  private:
    explicit PgDatabase(std::shared_ptr<PgConnection> connection) : connection_(std::move(connection)) {}

    std::shared_ptr<PgConnection> connection_;
    std::optional<TableInfo> described_;
    std::optional<OpenedTable> opened_;
};

}  // namespace dbclient::postgres
