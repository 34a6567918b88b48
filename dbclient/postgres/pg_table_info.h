// What a record set needs to know of the table behind "select * from NAME", as the server
// resolves NAME now: the relation, its key, its columns and the names of their types.
#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "dbclient/postgres/pg_connection.h"
#include "dbclient/record_set.h"

namespace dbclient::postgres {

// Type oid -> the server's name of the type.
using TypeNames = std::unordered_map<Oid, std::string>;

struct TableInfo {
    std::string oid;
    char kind = 0;
    std::string quotedName;         // schema.table, quoted
    std::vector<std::string> keys;  // quoted primary key columns, in key order; empty: use ctid
    TypeNames typeNames;            // the server's names of its columns' types
    bool readable = false;          // whether the user may read every column
    std::vector<Field> fields;      // its columns as "SELECT *" reads them

    bool operator==(const TableInfo& other) const;
};

// Where a column of a read comes from: the table and its attribute number, and the column's type.
struct ColumnOrigin {
    Oid table = 0;
    int attribute = 0;
    Oid type = 0;
    bool operator==(const ColumnOrigin&) const = default;
};

// A table as a record set opened it, with where its columns came from in that first read.
struct OpenedTable {
    TableInfo table;
    std::vector<ColumnOrigin> origins;
};

// The lookup of the relation `chain` (a quoted identifier chain) names, for a pipeline or on its own.
PgPipeline::Query tableLookup(const std::string& chain);
// The lookup's answer; nullopt when the name names no relation.
std::optional<TableInfo> tableInfoOf(const PgConnection& connection, const PGresult* result);
std::optional<TableInfo> findTable(const PgConnection& connection, const std::string& chain);

}  // namespace dbclient::postgres
