#include "dbclient/postgres/pg_resolve.h"

#include "dbclient/postgres/pg_connection.h"
#include "dbclient/postgres/pg_name_parts.h"

namespace dbclient::postgres {

namespace {

// Kinds that describe something of their own: tables, views, sequences, stand-alone types and
// routines; a table's row type and array types are left out. Within one schema a relation wins
// over a type, a type over a routine, as for PostgreSQL's own lookups.
constexpr const char* kObjectsSql = R"sql(
SELECT kind, nspname, objname, objoid::text FROM (
  SELECT 'R' AS kind, n.nspname, c.relname AS objname, c.oid AS objoid, n.oid AS nspoid, 1 AS rank
    FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
   WHERE c.relname = $2 AND c.relkind IN ('r', 'p', 'v', 'm', 'S', 'f')
  UNION ALL
  SELECT 'T', n.nspname, t.typname, t.oid, n.oid, 2
    FROM pg_catalog.pg_type t JOIN pg_catalog.pg_namespace n ON n.oid = t.typnamespace
   WHERE t.typname = $2 AND t.typtype IN ('c', 'e', 'd', 'r', 'm')
     AND (t.typtype <> 'c' OR (SELECT r.relkind FROM pg_catalog.pg_class r WHERE r.oid = t.typrelid) = 'c')
  UNION ALL
  SELECT 'F', n.nspname, p.proname, p.oid, n.oid, 3
    FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
   WHERE p.proname = $2 AND p.prokind IN ('f', 'p')
) o
LEFT JOIN unnest(pg_catalog.current_schemas(true)) WITH ORDINALITY AS sp(name, ord) ON sp.name = o.nspname
WHERE CASE WHEN $1::text IS NULL THEN sp.ord IS NOT NULL ELSE o.nspname = $1::text END
ORDER BY sp.ord, rank, objoid
LIMIT 1
)sql";

constexpr const char* kSchemaSql =
    "SELECT oid::text, nspname FROM pg_catalog.pg_namespace WHERE nspname = $1";

std::optional<ResolvedName> findSchema(const PgConnection& connection, const std::string& name) {
    const PgResultPtr result = connection.exec(kSchemaSql, {{name}}, "cannot look up a schema");
    if (PQntuples(result.get()) == 0) return std::nullopt;
    return ResolvedName{ResolvedName::Kind::Schema, text(result.get(), 0, 1), text(result.get(), 0, 1),
                        text(result.get(), 0, 0)};
}

std::optional<ResolvedName> findObject(const PgConnection& connection,
                                       const std::optional<std::string>& schema, const std::string& name) {
    const PgResultPtr result =
        connection.exec(kObjectsSql, {{schema}, {name}}, "cannot look up a schema object");
    if (PQntuples(result.get()) == 0) return std::nullopt;
    const std::string kind = text(result.get(), 0, 0);
    ResolvedName resolved;
    resolved.kind = kind == "R"   ? ResolvedName::Kind::Relation
                    : kind == "T" ? ResolvedName::Kind::Type
                                  : ResolvedName::Kind::Routine;
    resolved.schema = text(result.get(), 0, 1);
    resolved.name = text(result.get(), 0, 2);
    resolved.oid = text(result.get(), 0, 3);
    return resolved;
}

std::optional<ResolvedName> findSingle(const PgConnection& connection, const std::string& name) {
    if (auto schema = findSchema(connection, name)) return schema;
    return findObject(connection, std::nullopt, name);
}

}  // namespace

std::optional<ResolvedName> resolveName(const PgConnection& connection, const std::string& name) {
    if (name.empty()) return std::nullopt;
    const auto parts = splitName(name);

    // One name: the text as given (or a quoted name's content), then its folded form.
    std::vector<std::string> single;
    if (parts && parts->size() == 1) {
        single = spellings(parts->front());
    } else {
        // Not one identifier: only an object really named so (a dot or a quote in its name).
        single.push_back(name);
    }
    for (const std::string& candidate : single)
        if (auto found = findSingle(connection, candidate)) return found;

    if (parts && parts->size() == 2) {
        for (const std::string& schema : spellings((*parts)[0]))
            for (const std::string& object : spellings((*parts)[1]))
                if (auto found = findObject(connection, schema, object)) return found;
    }

    const std::string database = connection.databaseName();
    const bool quotedDatabase = parts && parts->size() == 1 && parts->front().quoted;
    const std::string plain = parts && parts->size() == 1 ? parts->front().text : name;
    if (plain == database || (!quotedDatabase && foldCase(plain) == database))
        return ResolvedName{ResolvedName::Kind::Database, {}, database, {}};
    return std::nullopt;
}

}  // namespace dbclient::postgres
