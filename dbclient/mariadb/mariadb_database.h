// A MariaDB server as a database: metadata, record sets and the transaction of one connection.
#pragma once

#include <memory>
#include <string>

#include "dbclient/db_database.h"

namespace dbclient::mariadb {

// Declares the MariaDB form of DbDatabase, a thin object around one shared Connection. Connection
// is only forward-declared, which keeps the Connector/C headers out of the files that include this
// one.
class Connection;

class MariaDbDatabase : public DbDatabase, public std::enable_shared_from_this<MariaDbDatabase> {
  public:
    // The way in from outside, since the constructor is private: doOpenRecordSet() calls
    // shared_from_this(), which needs an object already owned by a shared_ptr.
    static std::shared_ptr<MariaDbDatabase> create(std::shared_ptr<Connection> connection);

    std::string quoteIdentifier(const std::string& name) const override;
    void cancel() override;
    void clearCancel() override;

    const std::shared_ptr<Connection>& connection() const { return connection_; }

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
    explicit MariaDbDatabase(std::shared_ptr<Connection> connection) : connection_(std::move(connection)) {}

    // The transaction state lives in the connection, so all who share it see the same transaction.
    std::shared_ptr<Connection> connection_;
};

}  // namespace dbclient::mariadb
