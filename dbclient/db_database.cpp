#include "dbclient/db_database.h"

#include "dbclient/lost_transaction.h"

namespace dbclient {

void DbDatabase::noteFailure(const Failure& failure) {
    const int code = serverErrorCodeOf(failure);
    serverErrorCode_ = code != 0 ? code : kComponentErrorCode;
}

void DbDatabase::noteTransactionAfter(Failure& failure) {
    if (currentTransactionState() != TransactionState::Open || !serverEndedTransaction()) return;
    transaction().rolledBackByServer();
    failure.message += std::string("; ") + kRolledBackByServer;
    // What is left of it at the server (PostgreSQL's aborted transaction) ends now, so that reads go
    // on; writes wait for the user's Rollback.
    try {
        doRollback();
    } catch (const Failure&) {
        // A connection that went meanwhile ended it too.
    }
}

std::shared_ptr<MetadataObject> DbDatabase::GetMetadata(const std::string& name) {
    return serverOperation([&] { return doGetMetadata(name); });
}

std::shared_ptr<RecordSet> DbDatabase::OpenRecordSet(const std::string& sql, std::int32_t /*options*/) {
    return serverOperation([&] { return doOpenRecordSet(sql, RowView{}); });
}

std::shared_ptr<RecordSet> DbDatabase::OpenRecordSet(const std::string& sql, std::int32_t /*options*/,
                                                     const RowView& view) {
    return serverOperation([&] { return doOpenRecordSet(sql, view); });
}

StatementOutcome DbDatabase::Execute(const std::string& sql) {
    return serverOperation([&] { return doExecute(sql); });
}

StatementOutcome DbDatabase::doExecute(const std::string& /*sql*/) {
    throw failures::component("this database runs no statements of its own");
}

void DbDatabase::BeginTrans() {
    serverOperation([&] {
        if (currentTransactionState() == TransactionState::Open)
            throw failures::component("a transaction is already open");
        doBegin();
        // A new transaction is also the user's answer to the news that the last one was lost.
        transaction().begun();
    });
}

void DbDatabase::CommitTrans() {
    serverOperation([&] {
        switch (currentTransactionState()) {
            case TransactionState::Lost: {
                const TransactionLoss loss = transaction().loss();
                transaction().ended();
                if (loss == TransactionLoss::Server)
                    throw failures::component(
                        "cannot commit: the server had rolled back the open transaction; nothing done since "
                        "Begin Transcation was committed");
                throw failures::component(
                    "cannot commit: the open transaction was lost with the connection to the server and "
                    "rolled back by the server; nothing done in it was committed");
            }
            case TransactionState::None:
            case TransactionState::InDoubt:
                transaction().ended();
                throw failures::component("cannot commit: no transaction is open");
            case TransactionState::Open:
                break;
        }
        try {
            doCommit();
        } catch (const Failure& failure) {
            // Refused or not, a COMMIT that got an answer ended the transaction at the server.
            if (connectionLossOf(failure) != ConnectionLoss::AfterSending) {
                transaction().ended();
                throw;
            }
            transaction().commitInDoubt();
            throw failures::component(
                "cannot commit the transaction: the connection to the server was lost while committing, so "
                "the transaction may or may not have been committed; refresh to see what the table holds");
        }
        transaction().ended();
    });
}

void DbDatabase::Rollback() {
    serverOperation([&] {
        switch (currentTransactionState()) {
            case TransactionState::Lost:
                // Rolled back already, by the server, when the connection went or when it ended the
                // transaction on its own: that is what was asked.
                transaction().ended();
                return;
            case TransactionState::None:
            case TransactionState::InDoubt:
                transaction().ended();
                throw failures::component("cannot roll back: no transaction is open");
            case TransactionState::Open:
                break;
        }
        try {
            doRollback();
        } catch (const Failure& failure) {
            // The server rolls back the transaction of a session that ends.
            if (connectionLossOf(failure) == ConnectionLoss::None) throw;
        }
        transaction().ended();
    });
}

}  // namespace dbclient
