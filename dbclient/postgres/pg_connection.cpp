#include "dbclient/postgres/pg_connection.h"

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
