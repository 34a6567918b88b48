/*
 * Times how fast SQLite and libpq can hand over a schema's description with nothing built on top,
 * and keeps the smallest time. Every timed read opens a new connection after its clock starts and
 * visits each returned value, so connecting, querying and fetching all count. The SQLite side
 * alternates two queries through one helper and names the winner, while the PostgreSQL side
 * repeats a single query. Both begin at 1e9 seconds, so runs must be at least 1 for a measured
 * figure. A read that finds nothing throws, because its short time would pass for a very good
 * bound.
 */
#include "bench/tree/lower_bound.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

#include "bench/support/bench_support.h"

namespace bench {

namespace {

// Every field of every row as text, as a reader of the facts would take them.
double sqliteRead(const std::string& path, const std::string& sql, const std::string& schema) {
    const Stopwatch clock;
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + path);
    const std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)> db(raw, &sqlite3_close_v2);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(raw));
    // Declared after db, so the statement is finalized before the connection closes. Both happen
    // after the clock has been read and are not timed.
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(stmt, &sqlite3_finalize);
    if (sqlite3_bind_parameter_count(stmt) > 0)
        sqlite3_bind_text(stmt, 1, schema.c_str(), -1, SQLITE_TRANSIENT);
    std::size_t bytes = 0;
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW)
        for (int c = 0; c < columns; ++c) {
            // Asking for the text first converts the value, so sqlite3_column_bytes then gives the
            // length of that text: the integer 10 counts as 2 bytes, a NULL as 0.
            sqlite3_column_text(stmt, c);
            bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
        }
    if (bytes == 0) throw std::runtime_error("the lower bound read nothing from " + path);
    return clock.seconds();
}

}  // namespace

LowerBound sqliteLowerBound(const std::string& path, const std::string& schema, int runs) {
    // A schema name in FROM cannot be a bound parameter, so it is quoted as an identifier with
    // inner quotes doubled: a"b becomes "a""b".sqlite_schema.
    std::string quoted = "\"";
    for (const char c : schema) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += "\".sqlite_schema";
    const std::pair<const char*, std::string> routes[] = {
        {"pragma_join",
         "SELECT m.name, c.name, c.type, c.\"notnull\", c.dflt_value, c.pk FROM " + quoted +
             " AS m JOIN pragma_table_xinfo(m.name, ?1) AS c WHERE m.type IN ('table', 'view')"},
        {"schema_read", "SELECT type, name, tbl_name, sql FROM " + quoted},
    };
    LowerBound best{1e9, {}};
    // Alternating the routes, so a busy machine slows them alike.
    for (int run = 0; run < runs; ++run)
        for (const auto& [route, sql] : routes) {
            const double seconds = sqliteRead(path, sql, schema);
            if (seconds < best.seconds) best = {seconds, route};
        }
    return best;
}

LowerBound postgresLowerBound(const std::string& conninfo, const std::string& schema, int runs) {
    // The relkind list takes in tables, partitioned tables, views, materialized views and foreign
    // tables. attnum > 0 drops the system columns, and the left join keeps columns that have no
    // default.
    const char* sql =
        "SELECT c.relname, a.attname, a.attnum, pg_catalog.format_type(a.atttypid, a.atttypmod), "
        "a.attnotnull,"
        // A default names no column, so it is printed without opening its table once per default.
        " pg_catalog.pg_get_expr(d.adbin, CASE WHEN d.adbin::text LIKE '%{VAR %' THEN d.adrelid ELSE 0 END)"
        " FROM pg_catalog.pg_attribute a JOIN pg_catalog.pg_class c ON c.oid = a.attrelid"
        " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
        " LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum"
        " WHERE n.nspname = $1 AND c.relkind IN ('r', 'p', 'v', 'm', 'f') AND a.attnum > 0 AND NOT "
        "a.attisdropped";
    LowerBound best{1e9, "columns_query"};
    for (int run = 0; run < runs; ++run) {
        // Restarted with each run and placed before PQconnectdb, so every run pays for its own
        // sign-in.
        const Stopwatch clock;
        const std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(conninfo.c_str()), &PQfinish);
        if (PQstatus(conn.get()) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(conn.get()));
        const char* values[] = {schema.c_str()};
        // The schema travels as one text parameter, and the final 0 asks for the results as text.
        const std::unique_ptr<PGresult, decltype(&PQclear)> result(
            PQexecParams(conn.get(), sql, 1, nullptr, values, nullptr, nullptr, 0), &PQclear);
        if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) == 0)
            throw std::runtime_error("the lower bound read nothing: " +
                                     std::string(PQresultErrorMessage(result.get())));
        std::size_t bytes = 0;
        for (int row = 0, rows = PQntuples(result.get()); row < rows; ++row)
            for (int c = 0; c < PQnfields(result.get()); ++c)
                bytes += static_cast<std::size_t>(PQgetlength(result.get(), row, c));
        // The time is taken while result and conn still exist, so freeing them is not counted.
        if (bytes > 0) best.seconds = std::min(best.seconds, clock.seconds());
    }
    return best;
}

}  // namespace bench
