#include "dbclient/mariadb/mariadb_database.h"

#include "dbclient/mariadb/mariadb_conflict.h"
#include "dbclient/mariadb/mariadb_connection.h"
#include "dbclient/mariadb/mariadb_errors.h"
#include "dbclient/mariadb/mariadb_metadata.h"
#include "dbclient/mariadb/mariadb_record_set.h"

namespace dbclient::mariadb {

std::shared_ptr<MariaDbDatabase> MariaDbDatabase::create(std::shared_ptr<Connection> connection) {
    return std::shared_ptr<MariaDbDatabase>(new MariaDbDatabase(std::move(connection)));
}

void MariaDbDatabase::noteFailure(const ServerFailure& failure) {
    setServerErrorCode(failure.serverErrorCode());
}

std::shared_ptr<MetadataObject> MariaDbDatabase::GetMetadata(const std::string& name) {
    return guarded([&] { return describe(connection_, name); });
}

std::shared_ptr<RecordSet> MariaDbDatabase::OpenRecordSet(const std::string& sql, std::int32_t /*options*/) {
    return guarded([&] { return openRecordSet(shared_from_this(), sql); });
}

void MariaDbDatabase::BeginTrans() {
    if (connection_->inTransaction()) throw failures::component("a transaction is already open");
    guarded([&] { connection_->command("START TRANSACTION", "cannot begin a transaction"); });
}

void MariaDbDatabase::CommitTrans() {
    if (!connection_->inTransaction()) throw failures::component("cannot commit: no transaction is open");
    guarded([&] {
        try {
            connection_->command("COMMIT", "cannot commit the transaction");
        } catch (const ServerFailure& failure) {
            throwIfRowConflict(*connection_, failure, "cannot commit the transaction", false);
            throw;
        }
    });
}

void MariaDbDatabase::Rollback() {
    if (!connection_->inTransaction()) throw failures::component("cannot roll back: no transaction is open");
    guarded([&] { connection_->command("ROLLBACK", "cannot roll back the transaction"); });
}

std::string MariaDbDatabase::quoteIdentifier(const std::string& name) const {
    return mariadb::quoteIdentifier(name);
}

}  // namespace dbclient::mariadb
