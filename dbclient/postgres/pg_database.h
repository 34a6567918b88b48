// A PostgreSQL database: metadata, record sets and the transaction of one libpq connection.
#pragma once

#include <memory>
#include <string>

#include "dbclient/db_session.h"

namespace dbclient::postgres {

class PgConnection;
struct PgServerFailure;

class PgDatabase : public DbDatabase, public std::enable_shared_from_this<PgDatabase> {
  public:
    static std::shared_ptr<PgDatabase> create(std::shared_ptr<PgConnection> connection);

    std::shared_ptr<MetadataObject> GetMetadata(const std::string& name) override;
    std::shared_ptr<RecordSet> OpenRecordSet(const std::string& sql, std::int32_t options) override;
    void BeginTrans() override;
    void CommitTrans() override;
    void Rollback() override;
    std::string quoteIdentifier(const std::string& name) const override;
    void cancel() override;
    void clearCancel() override;

    const std::shared_ptr<PgConnection>& connection() const { return connection_; }
    // Records the server's code of a failure that passes through this database.
    void noteFailure(const PgServerFailure& failure);
    void noteServerError(int code) { setServerErrorCode(code); }

  private:
    explicit PgDatabase(std::shared_ptr<PgConnection> connection) : connection_(std::move(connection)) {}

    std::shared_ptr<PgConnection> connection_;
};

}  // namespace dbclient::postgres
