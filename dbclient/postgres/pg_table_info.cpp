/*
 * Asks the catalogs for one relation in a single statement and decodes the answer into a
 * TableInfo. tableLookup builds the query and tableInfoOf reads its result, so a pipeline can
 * carry the query and decode the reply later; findTable does both at once on a connection. The
 * decoder relies on the one-letter tag in the first column and on the column layout and row order
 * the SQL sets.
 */
#include "dbclient/postgres/pg_table_info.h"

namespace dbclient::postgres {

namespace {

// The relation, its primary key's columns in key order, its columns and the names of their types
// (with the bases of domains, as a read reports those), all in one statement.
constexpr const char* kTableSql = R"sql(
WITH RECURSIVE rel AS (
  SELECT c.oid, c.relkind, n.nspname, c.relname
    FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
   WHERE c.oid = pg_catalog.to_regclass($1)
), types(attnum, attname, o) AS (
  SELECT a.attnum, a.attname, a.atttypid FROM pg_catalog.pg_attribute a JOIN rel ON a.attrelid = rel.oid
   WHERE a.attnum > 0 AND NOT a.attisdropped
  UNION
  SELECT types.attnum, types.attname, t.typbasetype
    FROM types JOIN pg_catalog.pg_type t ON t.oid = types.o WHERE t.typtype = 'd'
)
SELECT 'r', rel.oid::text, rel.relkind::text, rel.nspname::text, rel.relname::text,
       pg_catalog.has_table_privilege(rel.oid, 'SELECT')::int::bigint FROM rel
UNION ALL
SELECT 'k', NULL, NULL, a.attname::text, NULL, k.ord
  FROM rel JOIN pg_catalog.pg_index i ON i.indrelid = rel.oid AND i.indisprimary
 CROSS JOIN LATERAL unnest(i.indkey) WITH ORDINALITY AS k(attnum, ord)
  JOIN pg_catalog.pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum
UNION ALL
SELECT 't', o::text, attname::text, pg_catalog.format_type(o, NULL), NULL, attnum FROM types
 WHERE (SELECT t.typtype FROM pg_catalog.pg_type t WHERE t.oid = types.o) <> 'd'
ORDER BY 1, 6
)sql";

}  // namespace

// A table dropped and created again under the same name differs by its oid. Fields compare by name
// and type in column order, so a renamed, retyped or moved column also makes two infos unequal.
bool TableInfo::operator==(const TableInfo& other) const {
    const auto sameFields = [&] {
        if (fields.size() != other.fields.size()) return false;
        for (std::size_t i = 0; i < fields.size(); ++i)
            if (fields[i].name != other.fields[i].name || fields[i].typeName != other.fields[i].typeName)
                return false;
        return true;
    };
    return oid == other.oid && kind == other.kind && quotedName == other.quotedName && keys == other.keys &&
           typeNames == other.typeNames && readable == other.readable && sameFields();
}

PgPipeline::Query tableLookup(const std::string& chain) {
    // The chain is bound as $1. to_regclass yields NULL for a name that matches nothing, so such a
    // lookup returns no rows instead of an error.
    return {kTableSql, {{chain}}, "cannot look up the table"};
}

std::optional<TableInfo> tableInfoOf(const PgConnection& connection, const PGresult* r) {
    std::optional<TableInfo> info;
    // Rows are sorted by tag, so 'k' rows come before the 'r' row. This first pass creates the
    // info that the second one fills.
    for (int i = 0; i < PQntuples(r); ++i) {
        const char tag = PQgetvalue(r, i, 0)[0];
        if (tag == 'r') {
            info.emplace();
            info->oid = text(r, i, 1);
            info->kind = PQgetvalue(r, i, 2)[0];
            info->quotedName =
                connection.quoteIdentifier(text(r, i, 3)) + "." + connection.quoteIdentifier(text(r, i, 4));
            info->readable = std::string_view(PQgetvalue(r, i, 5)) == "1";
        }
    }
    if (!info) return std::nullopt;
    for (int i = 0; i < PQntuples(r); ++i) {
        const char tag = PQgetvalue(r, i, 0)[0];
        // Within a tag, rows are sorted by the sixth column, here the position in the key: a
        // primary key on (b, a) gives "b" and then "a", whatever the table's column order.
        if (tag == 'k') info->keys.push_back(connection.quoteIdentifier(text(r, i, 3)));
        if (tag == 't') {
            // The SQL follows a domain down to its base type and drops the domain itself, so a
            // column gives one row. Columns sharing a type repeat its oid, and emplace keeps the
            // first entry.
            info->typeNames.emplace(std::stoul(PQgetvalue(r, i, 1)), text(r, i, 3));
            info->fields.push_back({text(r, i, 2), text(r, i, 3)});
        }
    }
    return info;
}

std::optional<TableInfo> findTable(const PgConnection& connection, const std::string& chain) {
    const PgPipeline::Query lookup = tableLookup(chain);
    const PgResultPtr found = connection.exec(lookup.sql, lookup.params, lookup.what);
    return tableInfoOf(connection, found.get());
}

}  // namespace dbclient::postgres
