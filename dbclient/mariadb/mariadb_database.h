// A MariaDB server as a database: metadata, record sets and the transaction of one connection.
#pragma once

#include <memory>
#include <string>

#include "dbclient/db_session.h"

namespace dbclient::mariadb {

class Connection;
struct ServerFailure;

class MariaDbDatabase : public DbDatabase, public std::enable_shared_from_this<MariaDbDatabase> {
  public:
    static std::shared_ptr<MariaDbDatabase> create(std::shared_ptr<Connection> connection);

    std::shared_ptr<MetadataObject> GetMetadata(const std::string& name) override;
    std::shared_ptr<RecordSet> OpenRecordSet(const std::string& sql, std::int32_t options) override;
    void BeginTrans() override;
    void CommitTrans() override;
    void Rollback() override;
    std::string quoteIdentifier(const std::string& name) const override;
    void cancel() override;
    void clearCancel() override;

    const std::shared_ptr<Connection>& connection() const { return connection_; }
    // Records the server's code of a failure that passes through this database.
    void noteFailure(const ServerFailure& failure);

    // Runs `f`, noting the server's code of a failure on the way out.
    template <typename F>
    auto guarded(F&& f) -> decltype(f());

  private:
    explicit MariaDbDatabase(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

    std::shared_ptr<Connection> connection_;
};

}  // namespace dbclient::mariadb

#include "dbclient/mariadb/mariadb_errors.h"

namespace dbclient::mariadb {

template <typename F>
auto MariaDbDatabase::guarded(F&& f) -> decltype(f()) {
    try {
        return f();
    } catch (const ServerFailure& failure) {
        noteFailure(failure);
        throw;
    }
}

}  // namespace dbclient::mariadb
