#include "dbclient/postgres/pg_resolve.h"

#include <string>

#include "dbclient/postgres/pg_connection.h"
#include "dbclient/postgres/pg_name_parts.h"
#include "dbclient/postgres/pg_second_session.h"
#include "dbclient/text_util.h"

namespace dbclient::postgres {

namespace {

// Kinds that describe something of their own: tables, views, sequences, stand-alone types and
// routines; a table's row type and array types are left out. Within one schema a relation wins
// over a type, a type over a routine, as for PostgreSQL's own lookups.
constexpr const char* kObjectsSql = R"sql(
SELECT kind, nspname, objname, objoid::text, NULL::int8 FROM (
  SELECT 'R' AS kind, n.nspname, c.relname AS objname, c.oid AS objoid, n.oid AS nspoid, 1 AS rank
    FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace
   WHERE c.relname = {N} AND c.relkind IN ('r', 'p', 'v', 'm', 'S', 'f')
  UNION ALL
  SELECT 'T', n.nspname, t.typname, t.oid, n.oid, 2
    FROM pg_catalog.pg_type t JOIN pg_catalog.pg_namespace n ON n.oid = t.typnamespace
   WHERE t.typname = {N} AND t.typtype IN ('c', 'e', 'd', 'r', 'm')
     AND (t.typtype <> 'c' OR (SELECT r.relkind FROM pg_catalog.pg_class r WHERE r.oid = t.typrelid) = 'c')
  UNION ALL
  SELECT 'F', n.nspname, p.proname, p.oid, n.oid, 3
    FROM pg_catalog.pg_proc p JOIN pg_catalog.pg_namespace n ON n.oid = p.pronamespace
   WHERE p.proname = {N} AND p.prokind IN ('f', 'p')
) o
LEFT JOIN unnest(pg_catalog.current_schemas(true)) WITH ORDINALITY AS sp(name, ord) ON sp.name = o.nspname
WHERE CASE WHEN {S}::text IS NULL THEN sp.ord IS NOT NULL ELSE o.nspname = {S}::text END
ORDER BY sp.ord, rank, objoid
LIMIT 1
)sql";

// A schema comes with its size, which decides how its catalog is read, counted in the same turn.
const std::string kSchemaSql =
    "SELECT 'S'::text, nspname, nspname, n.oid::text, (SELECT count(*) FROM (SELECT FROM pg_catalog.pg_class "
    "c "
    "WHERE c.relnamespace = n.oid LIMIT " +
    std::to_string(kRelationsCounted) + ") r) FROM pg_catalog.pg_namespace n WHERE nspname = {N}";

std::string replaced(std::string sql, const std::string& mark, const std::string& by) {
    for (auto at = sql.find(mark); at != std::string::npos; at = sql.find(mark, at + by.size()))
        sql.replace(at, mark.size(), by);
    return sql;
}

// The lookups a name may mean, tried in order: the first that finds something wins. They go to
// the server as one statement, each with its own parameters.
class Lookups {
  public:
    void schema(const std::string& name) {
        add(replaced(kSchemaSql, "{N}", bind(name)), "cannot look up a schema");
    }
    void object(const std::optional<std::string>& schema, const std::string& name) {
        const std::string sql = replaced(kObjectsSql, "{S}", bind(schema));
        add(replaced(sql, "{N}", bind(name)), "cannot look up a schema object");
    }

    std::optional<ResolvedName> first(const PgConnection& connection) const {
        if (pieces_.empty()) return std::nullopt;
        const PgResultPtr result = connection.exec(
            "SELECT * FROM (" + joined(pieces_, " UNION ALL ") + ") AS l ORDER BY 1 LIMIT 1", params_, what_);
        const PGresult* r = result.get();
        if (PQntuples(r) == 0) return std::nullopt;
        const std::string kind = text(r, 0, 1);
        ResolvedName resolved;
        resolved.kind = kind == "S"   ? ResolvedName::Kind::Schema
                        : kind == "R" ? ResolvedName::Kind::Relation
                        : kind == "T" ? ResolvedName::Kind::Type
                                      : ResolvedName::Kind::Routine;
        resolved.schema = text(r, 0, 2);
        resolved.name = text(r, 0, 3);
        resolved.oid = text(r, 0, 4);
        if (!PQgetisnull(r, 0, 5)) resolved.relations = std::stoll(PQgetvalue(r, 0, 5));
        return resolved;
    }

  private:
    void add(const std::string& sql, const char* what) {
        if (pieces_.empty()) what_ = what;
        pieces_.push_back("SELECT " + std::to_string(pieces_.size()) + " AS step, x.* FROM (" + sql +
                          ") AS x");
    }
    std::string bind(std::optional<std::string> value) {
        params_.push_back({std::move(value)});
        return "$" + std::to_string(params_.size());
    }

    std::vector<std::string> pieces_;
    std::vector<PgParam> params_;
    std::string what_;
};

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
    Lookups lookups;
    for (const std::string& candidate : single) {
        lookups.schema(candidate);
        lookups.object(std::nullopt, candidate);
    }
    if (parts && parts->size() == 2) {
        for (const std::string& schema : spellings((*parts)[0]))
            for (const std::string& object : spellings((*parts)[1])) lookups.object(schema, object);
    }
    if (auto found = lookups.first(connection)) return found;

    const std::string database = connection.databaseName();
    const bool quotedDatabase = parts && parts->size() == 1 && parts->front().quoted;
    const std::string plain = parts && parts->size() == 1 ? parts->front().text : name;
    if (plain == database || (!quotedDatabase && foldCase(plain) == database))
        return ResolvedName{ResolvedName::Kind::Database, {}, database, {}, std::nullopt};
    return std::nullopt;
}

}  // namespace dbclient::postgres
