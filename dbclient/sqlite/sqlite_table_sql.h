// What a table's CREATE TABLE text says that the pragmas do not: the table options (WITHOUT ROWID,
// STRICT, AUTOINCREMENT). Collations are SQLite's to tell: a column may name several, and SQLite
// applies the last.
#pragma once

#include <string>
#include <string_view>

namespace dbclient::sqlite {

struct CreateTableFacts {
    bool parsed = false;  // false when the text is no CREATE TABLE with a column list
    bool withoutRowid = false;
    bool strict = false;
    bool autoIncrement = false;
};

CreateTableFacts parseCreateTable(std::string_view sql);

}  // namespace dbclient::sqlite
