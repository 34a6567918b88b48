/*
 * Adapts one PostgreSQL connection to the general database interface: statements, transactions and
 * cancelling are passed to the shared PgConnection, and its failures are translated into error
 * codes and loss states. Metadata lookup and record set opening go to helpers. A table description
 * or opened table left in a member is handed over once, to a caller naming the same table.
 */
#include "dbclient/postgres/pg_database.h"

#include <utility>

#include "dbclient/postgres/pg_connection.h"
#include "dbclient/postgres/pg_errors.h"
#include "dbclient/postgres/pg_metadata.h"
#include "dbclient/postgres/pg_record_set.h"

namespace dbclient::postgres {

std::shared_ptr<PgDatabase> PgDatabase::create(std::shared_ptr<PgConnection> connection) {
    // The object must be owned by a shared_ptr from the start, because doOpenRecordSet calls
    // shared_from_this.
    return std::shared_ptr<PgDatabase>(new PgDatabase(std::move(connection)));
}

std::shared_ptr<MetadataObject> PgDatabase::doGetMetadata(const std::string& name) {
    return describe(connection_, name, described_);
}

std::optional<TableInfo> PgDatabase::takeDescribed(const std::string& chain) {
    // The exchange empties the slot even when the name does not match, so a description left for
    // one table is dropped rather than found by a later call.
    std::optional<TableInfo> table = std::exchange(described_, std::nullopt);
    if (table && table->quotedName != chain) table.reset();
    return table;
}

std::optional<OpenedTable> PgDatabase::takeOpened(const std::string& chain) {
    std::optional<OpenedTable> table = std::exchange(opened_, std::nullopt);
    if (table && table->table.quotedName != chain) table.reset();
    return table;
}

std::shared_ptr<RecordSet> PgDatabase::doOpenRecordSet(const std::string& sql, const RowView& view) {
    return openPgRecordSet(shared_from_this(), sql, view);
}

StatementOutcome PgDatabase::doExecute(const std::string& sql) {
    // Unlike exec, whose default allows a replay, this path never sends the user's statement
    // twice; it may write.
    return connection_->runOwnStatement(sql, "the statement failed");
}

void PgDatabase::doBegin() {
    connection_->command("BEGIN", "cannot begin a transaction");
}

void PgDatabase::doCommit() {
    // COMMIT of a failed transaction reports success and rolls back; say what really happened.
    const bool failed = PQtransactionStatus(connection_->raw()) == PQTRANS_INERROR;
    connection_->command("COMMIT", "cannot commit the transaction");
    // The state was read before COMMIT, since afterwards the session is idle whether the work was
    // kept or not.
    if (failed)
        throw failures::component(
            "the transaction had failed, so the server rolled it back instead of committing it");
}

void PgDatabase::doRollback() {
    connection_->command("ROLLBACK", "cannot roll back the transaction");
}

int PgDatabase::serverErrorCodeOf(const Failure& failure) const {
    const auto* server = dynamic_cast<const PgServerFailure*>(&failure);
    // 0 stands for a failure that did not come from the server.
    return server ? server->serverErrorCode() : 0;
}

ConnectionLoss PgDatabase::connectionLossOf(const Failure& failure) const {
    const auto* lost = dynamic_cast<const PgLostConnection*>(&failure);
    if (!lost) return ConnectionLoss::None;
    return lost->sent ? ConnectionLoss::AfterSending : ConnectionLoss::BeforeSending;
}

bool PgDatabase::serverEndedTransaction() const {
    // A statement that failed outside a savepoint rolled back to aborts the whole transaction:
    // nothing more runs in it, and COMMIT would roll it back.
    PGconn* const conn = connection_->raw();
    // An idle session also gives true, so the answer has meaning only while the caller believes a
    // transaction is open. A lost connection gives false.
    return PQstatus(conn) == CONNECTION_OK && PQtransactionStatus(conn) != PQTRANS_INTRANS;
}

TransactionTracker& PgDatabase::transaction() const {
    return connection_->transaction();
}

void PgDatabase::cancel() {
    connection_->cancel();
}

void PgDatabase::clearCancel() {
    connection_->clearCancel();
}

std::string PgDatabase::quoteIdentifier(const std::string& name) const {
    return connection_->quoteIdentifier(name);
}

}  // namespace dbclient::postgres
