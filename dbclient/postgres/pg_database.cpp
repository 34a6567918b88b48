#include "dbclient/postgres/pg_database.h"

#include "dbclient/postgres/pg_connection.h"
#include "dbclient/postgres/pg_errors.h"
#include "dbclient/postgres/pg_metadata.h"
#include "dbclient/postgres/pg_record_set.h"

namespace dbclient::postgres {

std::shared_ptr<PgDatabase> PgDatabase::create(std::shared_ptr<PgConnection> connection) {
    return std::shared_ptr<PgDatabase>(new PgDatabase(std::move(connection)));
}

void PgDatabase::noteFailure(const PgServerFailure& failure) {
    setServerErrorCode(failure.serverErrorCode());
}

std::shared_ptr<MetadataObject> PgDatabase::GetMetadata(const std::string& name) {
    try {
        return describe(connection_, name);
    } catch (const PgServerFailure& failure) {
        noteFailure(failure);
        throw;
    }
}

std::shared_ptr<RecordSet> PgDatabase::OpenRecordSet(const std::string& sql, std::int32_t /*options*/) {
    try {
        return openPgRecordSet(shared_from_this(), sql);
    } catch (const PgServerFailure& failure) {
        noteFailure(failure);
        throw;
    }
}

void PgDatabase::BeginTrans() {
    if (connection_->inTransaction()) throw failures::component("a transaction is already open");
    try {
        connection_->command("BEGIN", "cannot begin a transaction");
        // A new transaction is the user's answer to the news that the last one was lost.
        connection_->userTransactionEnded();
        connection_->userTransactionBegun();
    } catch (const PgServerFailure& failure) {
        noteFailure(failure);
        throw;
    }
}

void PgDatabase::CommitTrans() {
    if (connection_->transactionLost()) {
        connection_->userTransactionEnded();
        setServerErrorCode(packSqlstate("08006"));
        throw failures::component(
            "cannot commit: the open transaction was lost with the connection to the server and rolled back "
            "by "
            "the server; nothing done in it was committed");
    }
    if (!connection_->inTransaction()) throw failures::component("cannot commit: no transaction is open");
    try {
        // COMMIT of a failed transaction reports success and rolls back; say what really happened.
        const bool failed = PQtransactionStatus(connection_->raw()) == PQTRANS_INERROR;
        try {
            connection_->command("COMMIT", "cannot commit the transaction");
        } catch (const PgLostConnection& lost) {
            connection_->userTransactionEnded();
            // The server never saw a COMMIT that was not sent: it rolled back. One that was sent may
            // have been carried out just before the connection went.
            if (!lost.sent) throw;
            throw PgLostConnection(
                "cannot commit the transaction: the connection to the server was lost while committing, so "
                "whether the transaction was committed is not known; refresh to see what the table holds",
                true, false);
        }
        connection_->userTransactionEnded();
        if (failed)
            throw failures::component(
                "the transaction had failed, so the server rolled it back instead of committing it");
    } catch (const PgServerFailure& failure) {
        noteFailure(failure);
        throw;
    }
}

void PgDatabase::Rollback() {
    // Rolled back already, by the server, when the connection went: that is what was asked for.
    if (connection_->transactionLost()) {
        connection_->userTransactionEnded();
        return;
    }
    if (!connection_->inTransaction()) throw failures::component("cannot roll back: no transaction is open");
    try {
        connection_->command("ROLLBACK", "cannot roll back the transaction");
        connection_->userTransactionEnded();
    } catch (const PgLostConnection&) {
        connection_->userTransactionEnded();
    } catch (const PgServerFailure& failure) {
        noteFailure(failure);
        throw;
    }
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
