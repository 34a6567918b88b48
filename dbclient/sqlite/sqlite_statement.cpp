/*
 * Wraps one sqlite3_stmt from preparation to finalizing and turns its C calls into values. The
 * constructor prepares the text, bind and bindText fill parameters, step moves to a row, and the
 * column methods read that row. To run a statement again, call reset first and then bind afresh.
 * Result codes from preparing, binding and stepping go to the database's check, which is why the
 * statement keeps a pointer to the database.
 */
#include "dbclient/sqlite/sqlite_statement.h"

#include <sqlite3.h>

#include <climits>
#include <type_traits>

#include "dbclient/sqlite/sqlite_database.h"
#include "failure/failure.h"

namespace dbclient::sqlite {

void Statement::Finalizer::operator()(sqlite3_stmt* stmt) const {
    sqlite3_finalize(stmt);
}

Statement::Statement(const SqliteDatabase& db, std::string_view sql) : db_(&db) {
    if (sql.size() > static_cast<std::size_t>(INT_MAX)) throw failures::component("SQL text is too long");
    sqlite3_stmt* raw = nullptr;
    // The null tail pointer means that text after the first statement is neither run nor reported.
    const int rc = sqlite3_prepare_v2(db.handle(), sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
    stmt_.reset(raw);
    db.check(rc, "preparing a statement");
    // Empty text, or text holding only comments, prepares with SQLITE_OK and a null handle, so the
    // code alone does not reveal it.
    if (!stmt_) throw failures::component("preparing a statement: the SQL text holds no statement");
}

Statement& Statement::bind(int index, const Value& value, bool kept) {
    sqlite3_stmt* const s = stmt_.get();
    const sqlite3_destructor_type lifetime = kept ? SQLITE_STATIC : SQLITE_TRANSIENT;
    const int rc = std::visit(
        [&](const auto& v) -> int {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, Null>) {
                return sqlite3_bind_null(s, index);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return sqlite3_bind_int64(s, index, v);
            } else if constexpr (std::is_same_v<T, double>) {
                return sqlite3_bind_double(s, index, v);
            } else if constexpr (std::is_same_v<T, std::string>) {
                // The length is passed explicitly, so zero bytes inside the text do not cut it
                // short.
                return sqlite3_bind_text64(s, index, v.data(), v.size(), lifetime, SQLITE_UTF8);
            } else if constexpr (std::is_same_v<T, Blob>) {
                // An empty vector's data() may be null, which SQLite would bind as NULL.
                if (v.bytes.empty()) return sqlite3_bind_zeroblob(s, index, 0);
                return sqlite3_bind_blob64(s, index, v.bytes.data(), v.bytes.size(), lifetime);
            } else {
                return sqlite3_bind_int(s, index, v ? 1 : 0);
            }
        },
        value);
    db_->check(rc, "binding a value");
    return *this;
}

// The text is copied, so a temporary will do. A view whose data() is null binds NULL, not an empty
// string.
Statement& Statement::bindText(int index, std::string_view text) {
    db_->check(
        sqlite3_bind_text64(stmt_.get(), index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
        "binding a value");
    return *this;
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // sqlite3_reset reports the same failure and leaves the statement usable again.
    sqlite3_reset(stmt_.get());
    // The code from sqlite3_step is the one checked; the result of the reset is dropped.
    db_->check(rc, "running a statement");
    return false;
}

void Statement::reset() {
    // The result only repeats a failure of the last step, which step() has already passed on.
    // Resetting alone would leave the old bindings in place.
    sqlite3_reset(stmt_.get());
    sqlite3_clear_bindings(stmt_.get());
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_.get());
}

std::string Statement::columnName(int column) const {
    const char* name = sqlite3_column_name(stmt_.get(), column);
    return name ? name : "";
}

std::string Statement::columnDeclaredType(int column) const {
    const char* type = sqlite3_column_decltype(stmt_.get(), column);
    return type ? type : "";
}

Value Statement::column(int column) const {
    sqlite3_stmt* const s = stmt_.get();
    // The type is asked for first because reading a column in another form may convert it, after
    // which its type is undefined.
    switch (sqlite3_column_type(s, column)) {
        case SQLITE_INTEGER:
            return std::int64_t{sqlite3_column_int64(s, column)};
        case SQLITE_FLOAT:
            return sqlite3_column_double(s, column);
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
            return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
        }
        case SQLITE_BLOB: {
            const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(s, column));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(s, column));
            return Blob{std::vector<unsigned char>(bytes, bytes + size)};
        }
        default:
            return Null{};
    }
}

std::string Statement::columnText(int column) const {
    // SQLite converts other types to text here, so the integer 12 reads as "12". The length is
    // asked for after the text because it then counts the converted bytes.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), column));
    if (!text) return {};
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), column)));
}

std::string_view Statement::columnView(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), column));
    if (!text) return {};
    return {text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), column))};
}

// NULL reads as 0; columnIsNull tells the two apart.
std::int64_t Statement::columnInt(int column) const {
    return sqlite3_column_int64(stmt_.get(), column);
}

bool Statement::columnIsNull(int column) const {
    return sqlite3_column_type(stmt_.get(), column) == SQLITE_NULL;
}

}  // namespace dbclient::sqlite
