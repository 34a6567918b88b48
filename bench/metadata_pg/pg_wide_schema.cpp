/*
 * Rebuilds the schema only when its comment differs from a marker made of the generator version
 * and the shape. A rebuild drops the schema, creates tables and then views through server-side DO
 * blocks, and writes the marker after them, so a build that breaks off is repeated by the next
 * call. Each statement passes through run, which throws on failure and so ends the sequence.
 */
#include "bench/metadata_pg/pg_wide_schema.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "dbclient/postgres/pg_handles.h"

namespace bench {

namespace {

// Changing the generator changes this, and the schema is made again.
constexpr const char* kVersion = "wide-1";

using dbclient::postgres::PgResultPtr;

// PQexecParams takes one statement per call, which is why the callers send SET, DROP and CREATE
// separately. The pointers in `values` borrow from `params`, which outlives the call.
PgResultPtr run(PGconn* conn, const std::string& sql, const std::vector<std::string>& params = {}) {
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p.c_str());
    PgResultPtr result(PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                    values.data(), nullptr, nullptr, 0));
    const auto status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error("generator SQL failed: " + std::string(PQresultErrorMessage(result.get())));
    return result;
}

}  // namespace

bool ensureWideSchema(PGconn* conn, const std::string& schema, const WideShape& shape) {
    // The name goes into generated DDL text as well; keep it to plain lower-case letters.
    if (schema.empty() || schema.find_first_not_of("abcdefghijklmnopqrstuvwxyz_") != std::string::npos)
        throw std::invalid_argument("the benchmark schema name must be plain lower-case letters");
    // The default shape gives "wide-1 10000x10+500".
    const std::string marker = std::string(kVersion) + " " + std::to_string(shape.tables) + "x" +
                               std::to_string(shape.columnsPerTable) + "+" + std::to_string(shape.views);
    // A missing schema gives no row. A schema without a comment gives a null, which PQgetvalue
    // reads as "", so neither matches the marker.
    const PgResultPtr current = run(conn,
                                    "SELECT pg_catalog.obj_description(oid, 'pg_namespace') FROM "
                                    "pg_catalog.pg_namespace WHERE nspname = $1",
                                    {schema});
    if (PQntuples(current.get()) == 1 && marker == PQgetvalue(current.get(), 0, 0)) return false;

    dbclient::postgres::PgMemoryPtr<char> name(PQescapeIdentifier(conn, schema.c_str(), schema.size()));
    const std::string q = name.get();
    run(conn, "SET client_min_messages = warning");
    run(conn, "DROP SCHEMA IF EXISTS " + q + " CASCADE");
    run(conn, "CREATE SCHEMA " + q);
    // Batches keep each transaction's lock count within the server's lock table.
    constexpr int kBatch = 500;
    for (int from = 1; from <= shape.tables; from += kBatch) {
        const int to = std::min(shape.tables, from + kBatch - 1);
        // The type follows c % 4 and the constraint the first CASE branch that fits: c1 is a
        // varchar(40) primary key, c3 a timestamp NOT NULL, c4 an integer NOT NULL DEFAULT 0.
        run(conn,
            "DO $$ DECLARE cols text; BEGIN FOR t IN " + std::to_string(from) + ".." + std::to_string(to) +
                " LOOP SELECT string_agg(format('c%s %s%s', c, CASE c % 4 WHEN 0 THEN 'integer' WHEN 1 "
                "THEN 'varchar(40)' WHEN 2 THEN 'numeric(12,2)' ELSE 'timestamp' END, CASE WHEN c = 1 THEN "
                "' PRIMARY KEY' WHEN c % 4 = 0 THEN ' NOT NULL DEFAULT 0' WHEN c % 3 = 0 THEN ' NOT NULL' "
                "ELSE '' END), ', ') INTO cols FROM "
                "generate_series(1, " +
                std::to_string(shape.columnsPerTable) + ") c; EXECUTE format('CREATE TABLE %I.%I (%s)', " +
                "'" + schema + "', 't' || lpad(t::text, 5, '0'), cols); END LOOP; END $$");
    }
    // View v reads the table of the same number, v0001 from t00001, so the shape needs at least as
    // many tables as views, and three columns in each table.
    for (int from = 1; from <= shape.views; from += kBatch) {
        const int to = std::min(shape.views, from + kBatch - 1);
        run(conn, "DO $$ BEGIN FOR v IN " + std::to_string(from) + ".." + std::to_string(to) +
                      " LOOP EXECUTE format('CREATE VIEW %I.%I AS SELECT c1, c2, c3 FROM %I.%I', '" + schema +
                      "', 'v' || lpad(v::text, 4, '0'), '" + schema +
                      "', 't' || lpad(v::text, 5, '0')); END LOOP; END $$");
    }
    run(conn, "COMMENT ON SCHEMA " + q + " IS '" + marker + "'");
    run(conn, "ANALYZE " + q + ".t00001");
    return true;
}

}  // namespace bench
