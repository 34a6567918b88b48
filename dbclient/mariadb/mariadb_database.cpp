/*
 * Serves the generic database interface from one MariaDB connection. Statements, transaction
 * control and cancelling go to the Connection, while metadata and record sets are built by
 * describe() and openRecordSet(). Server errors travel as ServerFailure, which two methods here
 * translate into the error code and the kind of connection loss that callers ask for.
 */
#include "dbclient/mariadb/mariadb_database.h"

#include "dbclient/mariadb/mariadb_conflict.h"
#include "dbclient/mariadb/mariadb_connection.h"
#include "dbclient/mariadb/mariadb_errors.h"
#include "dbclient/mariadb/mariadb_metadata.h"
#include "dbclient/mariadb/mariadb_record_set.h"

namespace dbclient::mariadb {

std::shared_ptr<MariaDbDatabase> MariaDbDatabase::create(std::shared_ptr<Connection> connection) {
    // std::make_shared cannot reach the private constructor, hence the plain new.
    return std::shared_ptr<MariaDbDatabase>(new MariaDbDatabase(std::move(connection)));
}

std::shared_ptr<MetadataObject> MariaDbDatabase::doGetMetadata(const std::string& name) {
    return describe(connection_, name);
}

std::shared_ptr<RecordSet> MariaDbDatabase::doOpenRecordSet(const std::string& sql, const RowView& view) {
    return openRecordSet(shared_from_this(), sql, view);
}

StatementOutcome MariaDbDatabase::doExecute(const std::string& sql) {
    return connection_->runOwnStatement(sql, "the statement failed");
}

void MariaDbDatabase::doBegin() {
    connection_->command("START TRANSACTION", "cannot begin a transaction");
}

void MariaDbDatabase::doCommit() {
    try {
        connection_->command("COMMIT", "cannot commit the transaction");
    } catch (const ServerFailure& failure) {
        // Tried first, as it may throw a failure of its own; if it returns, the server's failure
        // goes on unchanged.
        throwIfRowConflict(*connection_, failure, "cannot commit the transaction", ConflictIn::Commit);
        throw;
    }
}

void MariaDbDatabase::doRollback() {
    connection_->command("ROLLBACK", "cannot roll back the transaction");
}

int MariaDbDatabase::serverErrorCodeOf(const Failure& failure) const {
    const auto* server = dynamic_cast<const ServerFailure*>(&failure);
    // 0 means the failure did not come from the server or the client library.
    return server ? server->serverErrorCode() : 0;
}

ConnectionLoss MariaDbDatabase::connectionLossOf(const Failure& failure) const {
    const auto* server = dynamic_cast<const ServerFailure*>(&failure);
    if (!server || server->kind != ErrorKind::ConnectionLost) return ConnectionLoss::None;
    return server->sent ? ConnectionLoss::AfterSending : ConnectionLoss::BeforeSending;
}

bool MariaDbDatabase::serverEndedTransaction() const {
    // A lost connection gives false without a question to the server. holdsTransaction() answers
    // true when in doubt, so doubt never counts as ended.
    return connection_->alive() && !connection_->holdsTransaction();
}

TransactionTracker& MariaDbDatabase::transaction() const {
    return connection_->transaction();
}

void MariaDbDatabase::cancel() {
    connection_->cancel();
}

void MariaDbDatabase::clearCancel() {
    connection_->clearCancel();
}

std::string MariaDbDatabase::quoteIdentifier(const std::string& name) const {
    // Qualified, because the bare name would find this member again.
    return mariadb::quoteIdentifier(name);
}

}  // namespace dbclient::mariadb
