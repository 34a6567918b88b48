#include "dbclient/mariadb/mariadb_resolve.h"

#include "dbclient/mariadb/mariadb_connection.h"

namespace dbclient::mariadb {

namespace {

// Relations come before routines of the same name, functions before procedures.
constexpr const char* kObjectsSql =
    "SELECT 'R', TABLE_SCHEMA, TABLE_NAME, TABLE_TYPE FROM information_schema.TABLES"
    " WHERE TABLE_SCHEMA = COALESCE(?, DATABASE()) AND TABLE_NAME = ?"
    " UNION ALL "
    "SELECT 'F', ROUTINE_SCHEMA, ROUTINE_NAME, ROUTINE_TYPE FROM information_schema.ROUTINES"
    " WHERE ROUTINE_SCHEMA = COALESCE(?, DATABASE()) AND ROUTINE_NAME = ? ORDER BY 1 DESC, 4";

constexpr const char* kSchemaSql =
    "SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = ?";

std::string folded(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The spellings to try for one part: as typed, then, where the server folds table names, folded.
std::vector<std::string> spellings(const NamePart& part, bool folds) {
    std::vector<std::string> out{part.text};
    if (folds && !part.quoted && folded(part.text) != part.text) out.push_back(folded(part.text));
    return out;
}

// The server's comparison of these columns ignores case; the name as stored must match exactly.
bool same(const Value& stored, const std::string& name) {
    const auto* text = std::get_if<std::string>(&stored);
    return text && *text == name;
}

std::optional<ResolvedName> findSchema(const Connection& connection, const std::string& name) {
    const Rows rows = connection.run(kSchemaSql, {name}, "cannot look up a database");
    for (const auto& row : rows.rows)
        if (same(row[0], name)) return ResolvedName{ResolvedName::Kind::Schema, name, name, {}};
    return std::nullopt;
}

std::optional<ResolvedName> findObject(const Connection& connection, const std::optional<std::string>& schema,
                                       const std::string& name, bool relationsOnly) {
    const Value schemaValue = schema ? Value(*schema) : Value(Null{});
    const Rows rows =
        connection.run(kObjectsSql, {schemaValue, name, schemaValue, name}, "cannot look up a schema object");
    for (const auto& row : rows.rows) {
        if (!same(row[2], name) || (schema && !same(row[1], *schema))) continue;
        const bool relation = toText(row[0]) == "R";
        if (relationsOnly && !relation) continue;
        return ResolvedName{relation ? ResolvedName::Kind::Relation : ResolvedName::Kind::Routine,
                            toText(row[1]), toText(row[2]), toText(row[3])};
    }
    return std::nullopt;
}

}  // namespace

std::optional<ResolvedName> findRelation(const Connection& connection, const std::vector<NamePart>& parts) {
    const bool folds = connection.lowerCaseTableNames() != 0;
    if (parts.size() == 1) {
        for (const std::string& object : spellings(parts[0], folds))
            if (auto found = findObject(connection, std::nullopt, object, true)) return found;
    } else if (parts.size() == 2) {
        for (const std::string& schema : spellings(parts[0], folds))
            for (const std::string& object : spellings(parts[1], folds))
                if (auto found = findObject(connection, schema, object, true)) return found;
    }
    return std::nullopt;
}

std::optional<ResolvedName> resolveName(const Connection& connection, const std::string& name) {
    if (name.empty()) return std::nullopt;
    const bool folds = connection.lowerCaseTableNames() != 0;
    const auto parts = splitName(name);

    // One name: a database of the server, else an object of the current one.
    std::vector<std::string> single;
    if (parts && parts->size() == 1)
        single = spellings(parts->front(), folds);
    else
        single.push_back(name);  // only an object really named so (a dot or a quote in its name)
    for (const std::string& candidate : single) {
        if (auto found = findSchema(connection, candidate)) return found;
        if (auto found = findObject(connection, std::nullopt, candidate, false)) return found;
    }
    if (parts && parts->size() == 2) {
        for (const std::string& schema : spellings((*parts)[0], folds))
            for (const std::string& object : spellings((*parts)[1], folds))
                if (auto found = findObject(connection, schema, object, false)) return found;
    }
    // The server itself answers to the name it was reached by (host:port or the socket's path).
    if (name == connection.label() ||
        (parts && parts->size() == 1 && parts->front().text == connection.label()))
        return ResolvedName{ResolvedName::Kind::Database, {}, connection.label(), {}};
    return std::nullopt;
}

}  // namespace dbclient::mariadb
