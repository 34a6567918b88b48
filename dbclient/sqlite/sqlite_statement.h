// One prepared SQLite statement: bind values, step through rows, read columns as values.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dbclient/value.h"

struct sqlite3_stmt;

namespace dbclient::sqlite {

class SqliteDatabase;

class Statement {
  public:
    // The database must outlive the statement.
    Statement(const SqliteDatabase& db, std::string_view sql);

    // Parameters count from 1, as in SQLite. A bool binds as 0/1.
    // With `kept`, SQLite reads a text or bytes where they are rather than copying them: they must
    // then outlive the binding (until reset()).
    Statement& bind(int index, const Value& value, bool kept = false);
    Statement& bindText(int index, std::string_view text);
    // True while a row is there to read; false when done. Failures throw.
    bool step();
    // Back to the start; the bound values are cleared too.
    void reset();

    int columnCount() const;
    std::string columnName(int column) const;
    // The column's declared type, empty for an expression.
    std::string columnDeclaredType(int column) const;
    // Columns count from 0. Integers, reals, text and bytes as SQLite holds them.
    Value column(int column) const;
    std::string columnText(int column) const;  // "" for NULL
    // The same without a copy, valid until the next step or reset.
    std::string_view columnView(int column) const;
    std::int64_t columnInt(int column) const;
    bool columnIsNull(int column) const;

    sqlite3_stmt* handle() const { return stmt_.get(); }

  private:
    struct Finalizer {
        void operator()(sqlite3_stmt* stmt) const;
    };
    const SqliteDatabase* db_;
    std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
};

}  // namespace dbclient::sqlite
