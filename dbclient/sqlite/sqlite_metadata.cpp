/*
 * Turns a name the user wrote into a metadata object of an SQLite connection. describe() reads the
 * schema list, cuts the name into parts with splitName(), and hands the results to resolveSingle()
 * and resolveQualified(), which try the exact spelling before one that differs in case. A hit on a
 * schema or the database gives an object whose loader queries SQLite later, while a table or view
 * is read at once through a fresh catalog. The resolvers return null to let the search go on;
 * describe() alone turns a miss into a failure.
 */
#include "dbclient/sqlite/sqlite_metadata.h"

#include <sqlite3.h>

#include <algorithm>

#include "dbclient/catalog.h"
#include "dbclient/catalog_layout.h"
#include "dbclient/memory_metadata.h"
#include "dbclient/sqlite/sqlite_catalog.h"
#include "dbclient/sqlite/sqlite_database.h"
#include "dbclient/sqlite/sqlite_statement.h"
#include "failure/failure.h"

namespace dbclient::sqlite {

namespace {

struct SchemaEntry {
    std::string name;
    std::string file;
};

enum class Match { Exact, IgnoringCase };

bool matches(const std::string& actual, const std::string& wanted, Match match) {
    return match == Match::Exact ? actual == wanted : sqlite3_stricmp(actual.c_str(), wanted.c_str()) == 0;
}

std::vector<SchemaEntry> listSchemas(const SqliteDatabase& db) {
    std::vector<SchemaEntry> schemas;
    // By seq, main is 0, temp is 1 and attached schemas follow, which is why a missing temp goes
    // in at index 1: main, aux becomes main, temp, aux.
    Statement statement(db, "SELECT name, file FROM pragma_database_list ORDER BY seq");
    while (statement.step()) schemas.push_back({statement.columnText(0), statement.columnText(1)});
    // SQLite lists temp only once something has used it, but it is always there to use.
    if (std::none_of(schemas.begin(), schemas.end(), [](const SchemaEntry& s) { return s.name == "temp"; }))
        schemas.insert(schemas.begin() + (schemas.empty() ? 0 : 1), SchemaEntry{"temp", ""});
    return schemas;
}

// SQLite's own order for an unqualified name: temp, then main, then the attached schemas.
std::vector<SchemaEntry> searchOrder(std::vector<SchemaEntry> schemas) {
    std::stable_partition(schemas.begin(), schemas.end(),
                          [](const SchemaEntry& s) { return s.name == "temp"; });
    return schemas;
}

// Real schema names come before the file's base name, but only within one kind of match: with base
// name Sales and an attached schema sales, the name Sales gives main, because the exact pass
// already ends on the base name.
std::optional<std::string> findSchema(const SqliteDatabase& db, const std::vector<SchemaEntry>& schemas,
                                      const std::string& name, Match match) {
    for (const auto& schema : schemas)
        if (matches(schema.name, name, match)) return schema.name;
    const std::string alias = db.fileBaseName();
    if (!alias.empty() && matches(alias, name, match)) return std::string("main");
    return std::nullopt;
}

// Returns the name as the schema stores it, whatever case was asked for. The schema is quoted into
// the text because an SQL parameter cannot stand for an identifier; the name is bound.
std::optional<std::string> findObject(const SqliteDatabase& db, const std::string& schema,
                                      const std::string& name, Match match) {
    std::string sql = "SELECT name FROM " + quoteSqliteIdentifier(schema) +
                      ".sqlite_schema WHERE type IN ('table', 'view') AND name = ?1";
    if (match == Match::IgnoringCase) sql += " COLLATE NOCASE";
    Statement statement(db, sql);
    statement.bindText(1, name);
    if (!statement.step()) return std::nullopt;
    std::string found = statement.columnText(0);
    // Internal tables such as sqlite_sequence count as not found, whatever the case of the prefix.
    if (found.size() >= 7 && sqlite3_strnicmp(found.c_str(), "sqlite_", 7) == 0) return std::nullopt;
    return found;
}

std::shared_ptr<MemoryObject> schemaObject(const std::shared_ptr<SqliteDatabase>& db,
                                           const std::string& schema) {
    auto object = std::make_shared<MemoryObject>(type_code::kSchema, schema, schema);
    // Nothing is read until the schema is looked into.
    object->setLoader([db, schema](MemoryObject& self) {
        const SchemaObjectList objects = readSchemaObjectList(*db, schema);
        // Null or empty for a schema without a file, such as temp; both become Null.
        const char* file = sqlite3_db_filename(db->handle(), schema.c_str());
        self.add(layout::kSchemaName, schema);
        self.add(layout::kFileName, file && *file ? Value(std::string(file)) : Value(Null{}));
        self.add(layout::kObjectCount, std::int64_t(objects.count));
        self.add(layout::kObjectList, objects.list);
    });
    return object;
}

std::shared_ptr<MemoryObject> databaseObject(const std::shared_ptr<SqliteDatabase>& db) {
    auto object = std::make_shared<MemoryObject>(type_code::kDatabase);
    // The loader gets the object as an argument, because capturing `object` would make it keep
    // itself alive. It does hold `db`, so the database is still there when the loader runs.
    object->setLoader([db](MemoryObject& self) {
        const auto schemas = listSchemas(*db);
        auto list = std::make_shared<MemoryObject>(type_code::kSchemaList);
        for (const auto& schema : schemas) list->add(schema.name, schemaObject(db, schema.name));
        const std::string file = db->filePath();
        self.add(layout::kDatabaseName, db->displayName());
        self.add(layout::kFileName, file.empty() ? Value(Null{}) : Value(file));
        self.add(layout::kServerVersion, std::string("SQLite ") + sqlite3_libversion());
        self.add(layout::kSchemaCount, std::int64_t(schemas.size()));
        self.add(layout::kSchemaList, std::move(list));
    });
    return object;
}

std::shared_ptr<MetadataObject> objectIn(const std::shared_ptr<SqliteDatabase>& db, const std::string& schema,
                                         const std::string& name) {
    const auto catalog = Catalog::make();
    const auto objects = readSchemaObjects(*db, *catalog, schema, name);
    if (objects.empty()) return nullptr;
    return catalog->object(objects.front());
}

// One name tried as a schema, then as a table or view of the default schemas.
std::shared_ptr<MetadataObject> resolveSingle(const std::shared_ptr<SqliteDatabase>& db,
                                              const std::vector<SchemaEntry>& schemas,
                                              const std::string& name, bool exactOnly) {
    const auto ordered = searchOrder(schemas);
    // Schemas get both passes before any table is tried: the bare name Main gives the schema main
    // even if a table is called exactly Main.
    for (const Match match : {Match::Exact, Match::IgnoringCase}) {
        if (match == Match::IgnoringCase && exactOnly) break;
        if (const auto schema = findSchema(*db, schemas, name, match)) return schemaObject(db, *schema);
    }
    // The kind of match is the outer loop, so an exact Orders in main beats orders in temp; within
    // one pass temp is asked first.
    for (const Match match : {Match::Exact, Match::IgnoringCase}) {
        if (match == Match::IgnoringCase && exactOnly) break;
        for (const auto& schema : ordered)
            if (const auto found = findObject(*db, schema.name, name, match))
                if (auto object = objectIn(db, schema.name, *found)) return object;
    }
    return nullptr;
}

std::shared_ptr<MetadataObject> resolveQualified(const std::shared_ptr<SqliteDatabase>& db,
                                                 const std::vector<SchemaEntry>& schemas,
                                                 const NamePart& schemaPart, const NamePart& objectPart) {
    // The schema is settled before the object is looked for and is not reconsidered: if the exact
    // schema lacks the object, one that differs only in case is not tried.
    std::optional<std::string> schema = findSchema(*db, schemas, schemaPart.text, Match::Exact);
    if (!schema && !schemaPart.quoted)
        schema = findSchema(*db, schemas, schemaPart.text, Match::IgnoringCase);
    if (!schema) return nullptr;
    std::optional<std::string> found = findObject(*db, *schema, objectPart.text, Match::Exact);
    if (!found && !objectPart.quoted) found = findObject(*db, *schema, objectPart.text, Match::IgnoringCase);
    return found ? objectIn(db, *schema, *found) : nullptr;
}

[[noreturn]] void notFound(const SqliteDatabase& db, const std::string& name) {
    throw failures::component("no schema object named \"" + name + "\" in SQLite database \"" +
                              db.displayName() + "\"");
}

}  // namespace

// Each round reads one part and then needs the end or a dot. "a.b".c gives a.b (quoted) and c,
// while a"b fails because the bare part a is followed by a quote.
std::optional<std::vector<NamePart>> splitName(const std::string& name) {
    std::vector<NamePart> parts;
    std::size_t at = 0;
    while (true) {
        NamePart part;
        if (at < name.size() && name[at] == '"') {
            part.quoted = true;
            ++at;
            while (true) {
                if (at >= name.size()) return std::nullopt;
                if (name[at] == '"') {
                    // A doubled quote stands for one: "x""y" gives x"y.
                    if (at + 1 < name.size() && name[at + 1] == '"') {
                        part.text += '"';
                        at += 2;
                        continue;
                    }
                    ++at;
                    break;
                }
                part.text += name[at++];
            }
        } else {
            const auto end = name.find_first_of(".\"", at);
            part.text = name.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? name.size() : end;
            // Catches a leading, doubled or trailing dot: after "a." the next round starts at the
            // end and reads nothing.
            if (part.text.empty()) return std::nullopt;
        }
        parts.push_back(std::move(part));
        if (at == name.size()) return parts;
        if (name[at] != '.') return std::nullopt;
        ++at;
    }
}

std::shared_ptr<MetadataObject> describe(const std::shared_ptr<SqliteDatabase>& db, const std::string& name) {
    if (name.find_first_not_of(" \t\r\n") == std::string::npos)
        throw failures::component("no schema object named \"" + name + "\": the name is empty");
    const auto schemas = listSchemas(*db);
    const auto parts = splitName(name);

    // A quoted name gets no pass without regard to case and no second try with the quotes as part
    // of the name.
    if (parts && parts->size() == 1 && parts->front().quoted) {
        if (auto object = resolveSingle(db, schemas, parts->front().text, true)) return object;
        if (parts->front().text == db->displayName()) return databaseObject(db);
        notFound(*db, name);
    }
    // The whole text first, so a table really named "a.b" or "x y" is found as itself.
    if (auto object = resolveSingle(db, schemas, name, false)) return object;
    if (parts && parts->size() == 2)
        if (auto object = resolveQualified(db, schemas, (*parts)[0], (*parts)[1])) return object;
    // Comes last, as a path like /tmp/x.db also splits at its dot. An empty filePath() cannot
    // match, since blank names were refused above.
    if (name == db->displayName() || name == db->filePath()) return databaseObject(db);
    notFound(*db, name);
}

}  // namespace dbclient::sqlite
