// What a table's CREATE TABLE text says that the pragmas do not: each column's collation and the
// table options (WITHOUT ROWID, STRICT). Reading the text once is far cheaper on a wide schema
// than asking SQLite column by column.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dbclient::sqlite {

struct CreateTableFacts {
    bool parsed = false;  // false when the text is no CREATE TABLE with a column list
    bool withoutRowid = false;
    bool strict = false;
    bool autoIncrement = false;
    // Columns that name a collation, as written; the others use BINARY.
    std::vector<std::pair<std::string, std::string>> collations;
};

CreateTableFacts parseCreateTable(std::string_view sql);

}  // namespace dbclient::sqlite
