// A table's columns, keys and foreign keys read from its CREATE TABLE text, and an index's columns
// from its CREATE INDEX text, exactly as SQLite's table_xinfo, index_list, index_info and
// foreign_key_list pragmas would report them. Each pragma looks its table up by name, and SQLite's
// name lookups grow with the schema; the texts come in one read. The reader is strict: whatever it
// is not sure of gives no definition, and the caller asks SQLite for that table instead.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dbclient::sqlite {

struct ColumnDefinition {
    std::string name;
    std::string declaredType;  // as the pragmas spell it
    bool notNull = false;
    std::optional<std::string> defaultText;  // the default's text as written
    int pkOrder = 0;                         // 1-based place in the primary key, 0 when not in it
    std::string collation;                   // as written; empty for BINARY
    int hidden = 0;                          // 2 for a virtual generated column, 3 for a stored one
};

struct ForeignKeyDefinition {
    std::string table;
    std::vector<std::string> from, to;  // `to` empty when it means the parent's primary key
    std::string onUpdate = "NO ACTION", onDelete = "NO ACTION";
};

struct TableDefinition {
    std::vector<ColumnDefinition> columns;
    // The columns of each index SQLite makes for a PRIMARY KEY or UNIQUE constraint, in the order
    // it makes them (the order of their names sqlite_autoindex_TABLE_1, _2, ...).
    std::vector<std::vector<std::string>> keyIndexes;
    std::vector<ForeignKeyDefinition> foreignKeys;  // as declared
    bool strict = false;
    bool autoIncrement = false;
};

std::optional<TableDefinition> parseTableDefinition(std::string_view sql);

struct IndexDefinition {
    bool unique = false;
    bool partial = false;
    std::vector<std::string> columns;  // the table's spelling; "<expression>" for an expression
};

std::optional<IndexDefinition> parseIndexDefinition(std::string_view sql, const TableDefinition& table);

// A view that selects columns of one table, by name, each perhaps renamed: what SQLite would report
// of its columns can be told from the table's definition.
struct ViewSelect {
    std::string table;  // as written
    struct Item {
        std::string column;  // as written
        std::optional<std::string> alias;
    };
    std::vector<Item> items;
};

std::optional<ViewSelect> parseViewSelect(std::string_view sql);

struct ViewColumn {
    std::string name;
    std::string declaredType;  // as table_xinfo spells it for the view
};

// The view's columns as table_xinfo reports them, `table` being the definition of the table it
// selects from; nothing when a name would not be SQLite's (a column the table lacks, which may be the
// rowid, or two columns of one name, which SQLite numbers).
std::optional<std::vector<ViewColumn>> viewColumns(const ViewSelect& view, const TableDefinition& table);

}  // namespace dbclient::sqlite
