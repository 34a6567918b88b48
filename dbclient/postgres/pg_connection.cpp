#include "dbclient/postgres/pg_connection.h"

#include "app/failure.h"

#include <exception>
#include "dbclient/postgres/pg_errors.h"

namespace dbclient::postgres {

PgResultPtr PgConnection::exec(const std::string& sql, const std::vector<PgParam>& params,
                               const std::string& what) const {
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    values.reserve(params.size());
    for (const PgParam& p : params) {
        values.push_back(p.text ? p.text->data() : nullptr);
        lengths.push_back(p.text ? static_cast<int>(p.text->size()) : 0);
        formats.push_back(p.binary ? 1 : 0);
    }
    PgResultPtr result(PQexecParams(conn_.get(), sql.c_str(), static_cast<int>(params.size()), nullptr,
                                    values.data(), lengths.data(), formats.data(), 0));
    check(result.get(), conn_.get(), what);
    return result;
}

void PgConnection::stream(const std::string& sql, const std::vector<PgParam>& params, const std::string& what,
                          const std::function<void(const PGresult*)>& onRow) const {
    std::vector<const char*> values;
    std::vector<int> lengths;
    for (const PgParam& p : params) {
        values.push_back(p.text ? p.text->data() : nullptr);
        lengths.push_back(p.text ? static_cast<int>(p.text->size()) : 0);
    }
    if (PQsendQueryParams(conn_.get(), sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                          lengths.data(), nullptr, 0) != 1)
        check(nullptr, conn_.get(), what);
    PQsetSingleRowMode(conn_.get());
    PgResultPtr failed;
    bool rowFailed = false;
    std::exception_ptr callbackFailure;
    // Read to the end even after a failure, so the connection is ready for the next statement.
    while (PgResultPtr result{PQgetResult(conn_.get())}) {
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_SINGLE_TUPLE) {
            if (callbackFailure) continue;
            try {
                onRow(result.get());
            } catch (...) {
                callbackFailure = std::current_exception();
            }
        } else if (status != PGRES_TUPLES_OK && !rowFailed) {
            rowFailed = true;
            failed = std::move(result);
        }
    }
    if (rowFailed) check(failed.get(), conn_.get(), what);
    if (callbackFailure) std::rethrow_exception(callbackFailure);
}

void PgConnection::command(const std::string& sql, const std::string& what) const {
    PgResultPtr result(PQexec(conn_.get(), sql.c_str()));
    check(result.get(), conn_.get(), what);
}

std::string PgConnection::quoteIdentifier(const std::string& name) const {
    PgMemoryPtr<char> quoted(PQescapeIdentifier(conn_.get(), name.data(), name.size()));
    if (!quoted) check(nullptr, conn_.get(), "cannot quote the name \"" + name + "\"");
    return quoted.get();
}

bool PgConnection::inTransaction() const {
    const PGTransactionStatusType status = PQtransactionStatus(conn_.get());
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

int PgConnection::serverVersion() const {
    return PQserverVersion(conn_.get());
}

std::string PgConnection::databaseName() const {
    const char* name = PQdb(conn_.get());
    return name ? name : "";
}

PgPipeline::PgPipeline(const PgConnection& connection, std::vector<Query> queries)
    : conn_(connection.raw()), queries_(std::move(queries)) {
    if (PQenterPipelineMode(conn_) != 1) check(nullptr, conn_, "cannot send the catalog queries");
    open_ = true;
    for (const Query& q : queries_) {
        std::vector<const char*> values;
        std::vector<int> lengths;
        for (const PgParam& p : q.params) {
            values.push_back(p.text ? p.text->data() : nullptr);
            lengths.push_back(p.text ? static_cast<int>(p.text->size()) : 0);
        }
        if (PQsendQueryParams(conn_, q.sql, static_cast<int>(values.size()), nullptr, values.data(),
                              lengths.data(), nullptr, 0) != 1) {
            finish();
            check(nullptr, conn_, q.what);
        }
    }
    if (PQpipelineSync(conn_) != 1) {
        finish();
        check(nullptr, conn_, "cannot send the catalog queries");
    }
}

PgPipeline::~PgPipeline() {
    finish();
}

PgResultPtr PgPipeline::next() {
    if (read_ >= queries_.size()) throw failures::component("no more results in the pipeline");
    const Query& q = queries_[read_++];
    PgResultPtr result(PQgetResult(conn_));
    // Each query's results end with a null result.
    if (result)
        while (PgResultPtr extra{PQgetResult(conn_)}) {
        }
    check(result.get(), conn_, q.what);
    return result;
}

void PgPipeline::finish() noexcept {
    if (!open_) return;
    open_ = false;
    // Read the rest of the queries and the sync point, unless the connection is gone.
    while (read_ < queries_.size() && PQstatus(conn_) == CONNECTION_OK) {
        ++read_;
        while (PgResultPtr rest{PQgetResult(conn_)}) {
        }
    }
    while (PQstatus(conn_) == CONNECTION_OK) {
        PgResultPtr rest(PQgetResult(conn_));
        if (!rest || PQresultStatus(rest.get()) == PGRES_PIPELINE_SYNC) break;
    }
    PQexitPipelineMode(conn_);
}

std::optional<std::string> field(const PGresult* result, int row, int column) {
    if (PQgetisnull(result, row, column)) return std::nullopt;
    return std::string(PQgetvalue(result, row, column),
                       static_cast<std::size_t>(PQgetlength(result, row, column)));
}

std::string text(const PGresult* result, int row, int column) {
    return std::string(PQgetvalue(result, row, column),
                       static_cast<std::size_t>(PQgetlength(result, row, column)));
}

}  // namespace dbclient::postgres
