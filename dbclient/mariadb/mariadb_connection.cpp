#include "dbclient/mariadb/mariadb_connection.h"

#include <cstring>

#include "dbclient/mariadb/mariadb_errors.h"
#include "dbclient/mariadb/mariadb_values.h"

namespace dbclient::mariadb {

namespace {

ServerFailure stmtFailure(MYSQL_STMT* stmt, const std::string& what) {
    return failure(what, mysql_stmt_errno(stmt), mysql_stmt_error(stmt));
}

// The memory one bound parameter points at while the statement runs.
struct ParamSlot {
    long long integer = 0;
    double real = 0;
    signed char truth = 0;
    unsigned long length = 0;
};

void bindParam(const Value& value, MYSQL_BIND& bind, ParamSlot& slot) {
    std::memset(&bind, 0, sizeof bind);
    if (std::holds_alternative<Null>(value)) {
        bind.buffer_type = MYSQL_TYPE_NULL;
    } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
        slot.integer = *i;
        bind.buffer_type = MYSQL_TYPE_LONGLONG;
        bind.buffer = &slot.integer;
    } else if (const auto* d = std::get_if<double>(&value)) {
        slot.real = *d;
        bind.buffer_type = MYSQL_TYPE_DOUBLE;
        bind.buffer = &slot.real;
    } else if (const auto* b = std::get_if<bool>(&value)) {
        slot.truth = *b ? 1 : 0;
        bind.buffer_type = MYSQL_TYPE_TINY;
        bind.buffer = &slot.truth;
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        slot.length = static_cast<unsigned long>(s->size());
        bind.buffer_type = MYSQL_TYPE_STRING;
        bind.buffer = const_cast<char*>(s->data());
        bind.buffer_length = slot.length;
        bind.length = &slot.length;
    } else {
        const auto& bytes = std::get<Blob>(value).bytes;
        slot.length = static_cast<unsigned long>(bytes.size());
        bind.buffer_type = MYSQL_TYPE_BLOB;
        bind.buffer = const_cast<unsigned char*>(bytes.data());
        bind.buffer_length = slot.length;
        bind.length = &slot.length;
    }
}

}  // namespace

Rows Connection::run(const std::string& sql, const std::vector<Value>& params,
                     const std::string& what) const {
    prepareToSend(what);
    StmtPtr stmt(mysql_stmt_init(conn_.get()));
    if (!stmt) throw failure(what, mysql_errno(conn_.get()), "out of memory");
    if (mysql_stmt_prepare(stmt.get(), sql.data(), static_cast<unsigned long>(sql.size())) != 0)
        throw stmtFailure(stmt.get(), what);
    if (mysql_stmt_param_count(stmt.get()) != params.size())
        throw failures::component(what + ": the statement takes " +
                                  std::to_string(mysql_stmt_param_count(stmt.get())) + " values, not " +
                                  std::to_string(params.size()));
    std::vector<MYSQL_BIND> binds(params.size());
    std::vector<ParamSlot> slots(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) bindParam(params[i], binds[i], slots[i]);
    if (!binds.empty() && mysql_stmt_bind_param(stmt.get(), binds.data()) != 0)
        throw stmtFailure(stmt.get(), what);
    if (mysql_stmt_execute(stmt.get()) != 0) throw stmtFailure(stmt.get(), what);

    Rows out;
    const ResultPtr meta(mysql_stmt_result_metadata(stmt.get()));
    if (!meta) {
        out.affected = mysql_stmt_affected_rows(stmt.get());
        return out;
    }
    RowReader reader(stmt.get(), meta.get());
    out.columns = reader.columns();
    while (auto row = reader.next(what)) out.rows.push_back(std::move(*row));
    return out;
}

void Connection::command(const std::string& sql, const std::string& what) const {
    prepareToSend(what);
    if (mysql_real_query(conn_.get(), sql.data(), static_cast<unsigned long>(sql.size())) != 0)
        throw failure(what, mysql_errno(conn_.get()), mysql_error(conn_.get()));
    // Statements like these send no rows; a result would be a mistake of ours, but must be read.
    if (MYSQL_RES* result = mysql_store_result(conn_.get())) mysql_free_result(result);
}

bool Connection::inTransaction() const {
    unsigned int status = 0;
    if (mariadb_get_infov(conn_.get(), MARIADB_CONNECTION_SERVER_STATUS, &status) != 0) return false;
    return (status & SERVER_STATUS_IN_TRANS) != 0;
}

std::string Connection::currentDatabase() const {
    const Rows rows = run("SELECT DATABASE()", {}, "cannot read the current database");
    if (rows.rows.empty() || isNull(rows.rows[0][0])) return {};
    return toText(rows.rows[0][0]);
}

std::string Connection::serverVersion() const {
    const char* version = mysql_get_server_info(conn_.get());
    return version ? version : "";
}

int Connection::lowerCaseTableNames() const {
    if (lowerCaseTableNames_ < 0) {
        const Rows rows = run("SELECT @@lower_case_table_names", {}, "cannot read the server's name rules");
        const auto* value = rows.rows.empty() ? nullptr : std::get_if<std::int64_t>(&rows.rows[0][0]);
        lowerCaseTableNames_ = value ? static_cast<int>(*value) : 0;
    }
    return lowerCaseTableNames_;
}

std::string quoteIdentifier(const std::string& name) {
    std::string out = "`";
    for (const char c : name) {
        if (c == '`') out += '`';
        out += c;
    }
    return out + '`';
}

}  // namespace dbclient::mariadb
