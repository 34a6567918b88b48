/*
 * Runs the shared statement reader with the PostgreSQL dialect and quotes the name parts it
 * returns again, giving a chain such as "public"."items".
 */
#include "dbclient/postgres/pg_table_query.h"

#include "dbclient/identifier_reader.h"

namespace dbclient::postgres {

namespace {

std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (const char c : name) {
        // An inner quote is doubled, so a"b becomes "a""b" and does not end the identifier early.
        if (c == '"') out += '"';
        out += c;
    }
    return out + '"';
}

}  // namespace

std::optional<std::string> tableOfSelectAll(const std::string& sql) {
    const auto parts = dbclient::tableOfSelectAll(sql, kPostgresDialect);
    if (!parts) return std::nullopt;
    std::string chain = quoted(parts->front().text);
    if (parts->size() == 2) chain += "." + quoted(parts->back().text);
    return chain;
}

}  // namespace dbclient::postgres
