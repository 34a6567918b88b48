/*
 * Builds the metadata for a name: the server with its databases, one database, or a single table,
 * view, sequence, function or procedure. describe() resolves the name and picks the path. What
 * lies inside a database is read by SchemaReader, which runs bulk catalog queries, gathers their
 * rows in maps keyed by table or routine, and writes the finished objects into the catalog it
 * inherits. The read steps share those maps, so indexes must be read before columns, and both
 * before the tables that use them. A child object is finished before its parent, which refers to
 * it by id.
 */
#include "dbclient/mariadb/mariadb_metadata.h"

#include <algorithm>
#include <map>
#include <optional>

#include "dbclient/catalog.h"
#include "dbclient/catalog_layout.h"
#include "dbclient/lazy_schema.h"
#include "dbclient/mariadb/mariadb_catalog_sql.h"
#include "dbclient/mariadb/mariadb_connection.h"
#include "dbclient/mariadb/mariadb_errors.h"
#include "dbclient/mariadb/mariadb_resolve.h"
#include "dbclient/memory_metadata.h"

namespace dbclient::mariadb {

namespace {

using ObjectPtr = std::shared_ptr<MemoryObject>;
namespace tc = type_code;

// Null and the empty string come out alike, so code that must tell them apart asks isNull() first,
// as the argument labels do.
std::string textOf(const Value& value) {
    return isNull(value) ? std::string() : toText(value);
}
// Null counts as no, as does any spelling other than the upper-case YES.
bool yes(const Value& value) {
    return textOf(value) == "YES";
}

// A routine is known by its name and kind: a function and a procedure may share a name.
using RoutineKey = std::pair<std::string, std::string>;

// Every fact of one database (or of one object in it), read in a few bulk queries.
class SchemaReader : public SchemaCatalog {
  public:
    using Objects = std::vector<std::pair<std::string, Catalog::ObjectId>>;

    // The base class is initialised before the members, so it gets `schema` while the string is
    // still whole; only then is it moved into schema_.
    SchemaReader(const Connection& connection, std::string schema, std::optional<std::string> only)
        : SchemaCatalog(schema),
          connection_(connection),
          schema_(std::move(schema)),
          only_(std::move(only)) {}

    // name -> object, sorted by name.
    Objects all() {
        // Relations go in before routines and the sort is stable, so a table and a routine of the
        // same name keep that order.
        Objects objects;
        readRelations(objects);
        readRoutines(objects);
        std::stable_sort(objects.begin(), objects.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        return objects;
    }
    std::shared_ptr<MetadataObject> relation() {
        // The same bulk queries as for a whole database, each narrowed by only_, so a single
        // object is built by the same code as in the full list.
        Objects objects;
        readRelations(objects);
        return single(objects);
    }
    std::shared_ptr<MetadataObject> routine() {
        Objects objects;
        readRoutines(objects);
        return single(objects);
    }

  private:
    // The rows of one catalog query for this database, narrowed to the one object when asked.
    std::vector<std::vector<Value>> read(const char* sql, const char* nameColumn, const char* what) const {
        // Each query text must end inside its WHERE clause, with one "?" for the database, because
        // a further condition may be appended. With only_ set to "orders", the index query gains "
        // AND TABLE_NAME = ?" and the parameters become the database and "orders". The name must
        // also be the first column selected, as the filter on exact spelling looks at row[0].
        std::string text = sql;
        std::vector<Value> params{schema_};
        if (only_) {
            text += std::string(" AND ") + nameColumn + " = ?";
            params.push_back(*only_);
        }
        Rows rows = connection_.run(text, params, std::string("cannot read the catalog of ") + what);
        // The catalog compares names without regard to case; keep the object's exact spelling.
        if (only_)
            std::erase_if(rows.rows, [&](const std::vector<Value>& row) { return textOf(row[0]) != *only_; });
        return std::move(rows.rows);
    }

    std::shared_ptr<MetadataObject> single(const Objects& objects) const {
        // The name was resolved earlier, so an empty result here means the object is no longer
        // found. It is reported with 1146, the server's own number for a table that does not
        // exist.
        if (objects.empty())
            throw ServerFailure("the schema object was dropped while it was being read", 1146);
        return c_.object(objects.front().second);
    }

    // Fills three maps from one query: the readable index text, the primary key's text, and the
    // primary key's columns as a list, which readColumns() needs afterwards.
    void readIndexes() {
        struct Index {
            bool unique = false;
            std::string type;
            std::vector<std::string> columns;
        };
        std::map<std::string, std::map<std::string, Index>> byTable;
        for (const auto& row : read(catalog_sql::kIndexes, "TABLE_NAME", "indexes")) {
            Index& index = byTable[textOf(row[0])][textOf(row[1])];
            index.unique = textOf(row[2]) == "0";
            index.type = textOf(row[5]);
            // The row says where its column stands in the index, counted from 1, so rows may
            // arrive in any order. If "b" comes first with 2, the list grows to two and "b" takes
            // slot 1; "a" with 1 then fills slot 0, giving "a, b".
            const auto seq = static_cast<std::size_t>(std::get<std::int64_t>(row[3]));
            if (index.columns.size() < seq) index.columns.resize(seq);
            index.columns[seq - 1] = textOf(row[4]);
        }
        for (const auto& [table, indexes] : byTable) {
            std::string described;
            // The map yields the indexes by name, which keeps the text the same from one read to
            // the next. A table might get "PRIMARY KEY (id); ix_mail UNIQUE (mail); ix_text USING
            // FULLTEXT (body)"; BTREE is left unsaid.
            for (const auto& [name, index] : indexes) {
                std::string columns;
                for (const std::string& column : index.columns)
                    columns += (columns.empty() ? "" : ", ") + column;
                if (name == "PRIMARY") {
                    primaryKeys_[table] = columns;
                    for (const std::string& column : index.columns) primaryColumns_[table].push_back(column);
                }
                std::string text = name == "PRIMARY" ? "PRIMARY KEY" : name + (index.unique ? " UNIQUE" : "");
                if (index.type != "BTREE") text += " USING " + index.type;
                described += (described.empty() ? "" : "; ") + text + " (" + columns + ")";
            }
            indexes_[table] = described;
        }
    }

    // A key over several columns comes as one row for each, so rows are gathered by table and
    // constraint name before any text is made. Two rows of fk_item become "fk_item (a, b)
    // REFERENCES item (x, y)".
    void readForeignKeys() {
        std::map<std::string, std::map<std::string, std::pair<std::string, std::string>>> byTable;
        std::map<std::string, std::map<std::string, std::string>> targets;
        for (const auto& row : read(catalog_sql::kForeignKeys, "TABLE_NAME", "foreign keys")) {
            auto& [from, to] = byTable[textOf(row[0])][textOf(row[1])];
            from += (from.empty() ? "" : ", ") + textOf(row[2]);
            to += (to.empty() ? "" : ", ") + textOf(row[5]);
            // The target carries its database only when that is another one: "item" within this
            // database, "shop.item" from elsewhere.
            const std::string target =
                textOf(row[3]) == schema_ ? textOf(row[4]) : textOf(row[3]) + "." + textOf(row[4]);
            targets[textOf(row[0])][textOf(row[1])] = target;
        }
        for (const auto& [table, keys] : byTable) {
            std::string described;
            for (const auto& [name, columns] : keys)
                described += (described.empty() ? "" : "; ") + name + " (" + columns.first + ") REFERENCES " +
                             targets[table][name] + " (" + columns.second + ")";
            foreignKeys_[table] = described;
        }
    }

    void readColumns() {
        for (const auto& row : read(catalog_sql::kColumns, "TABLE_NAME", "columns")) {
            const std::string table = textOf(row[0]);
            const std::string name = textOf(row[1]);
            const Catalog::Text nameText = c_.text(name);
            // Filled by readIndexes(). Had that not run yet, the list would be empty and no column
            // would be marked as part of the primary key.
            const auto& keys = primaryColumns_[table];
            // The catalog writes "NULL" for a column without a default; a default of the text NULL is quoted.
            const Value defaultValue = textOf(row[8]) == "NULL" ? Value(Null{}) : row[8];
            c_.begin(tc::kColumn, schemaText_, nameText);
            c_.addText(c_.name(layout::kName), nameText);
            c_.put(layout::kPosition, row[2])
                .put(layout::kDataType, row[3])
                .put(layout::kDataSize, row[4])
                .put(layout::kPrecision, row[5])
                .put(layout::kScale, row[6])
                .put(layout::kIsNullable, yes(row[7]))
                .put(layout::kDefaultValue, defaultValue)
                .put(layout::kIsPrimaryKey, std::find(keys.begin(), keys.end(), name) != keys.end())
                .put(layout::kCollation, row[9])
                .put(layout::kComment, textOf(row[10]).empty() ? Value(Null{}) : row[10])
                .put(layout::kExtra, textOf(row[11]).empty() ? Value(Null{}) : row[11]);
            // The id from end() is all that is kept of the finished column, with its position for
            // the sort below and its name for the table's list.
            columns_[table].push_back({std::get<std::int64_t>(row[2]), nameText, c_.end()});
        }
        // The query's own order is not relied on; columnList() adds the columns just as they stand
        // after this sort.
        for (auto& [table, list] : columns_)
            std::sort(list.begin(), list.end(),
                      [](const BuiltColumn& a, const BuiltColumn& b) { return a.position < b.position; });
    }

    // Must run before the table's own begin(), as the table takes the returned id. A table with no
    // column rows gets an empty list and a count of 0.
    Catalog::ObjectId columnList(const std::string& table, Catalog::Text tableText,
                                 std::int64_t& count) const {
        count = 0;
        const auto found = columns_.find(table);
        c_.begin(tc::kColumnList, schemaText_, tableText);
        if (found != columns_.end())
            for (const BuiltColumn& column : found->second) {
                c_.addObject(column.name, column.object);
                ++count;
            }
        return c_.end();
    }

    // A table without keys or indexes shows null here, not an empty text.
    static Value lookup(const std::map<std::string, std::string>& map, const std::string& key) {
        const auto found = map.find(key);
        return found == map.end() ? Value(Null{}) : Value(found->second);
    }

    // Costs one more query for each sequence, as its settings are read from the sequence itself
    // and not from the catalog.
    Catalog::ObjectId sequence(const std::string& name, const Value& comment) const {
        // One slot for each column selected below, in the same order. They stay null when the read
        // fails or returns no row, so the object has the same fields either way.
        std::vector<Value> values(6, Null{});
        try {
            // A sequence is a one-row table of its own; only identifiers go into this text.
            const Rows rows = connection_.run(
                "SELECT start_value, increment, minimum_value, maximum_value, cycle_option, cache_size "
                "FROM " +
                    quoteIdentifier(schema_) + "." + quoteIdentifier(name),
                {}, "cannot read the sequence " + name);
            if (!rows.rows.empty()) values = rows.rows.front();
        } catch (const ServerFailure&) {
            // Without the right to read it, the sequence is still listed.
        }
        const Catalog::Text nameText = c_.text(name);
        c_.begin(tc::kSequence, schemaText_, nameText);
        c_.addText(c_.name(layout::kObjectName), nameText);
        c_.addText(c_.name(layout::kSchemaName), schemaText_);
        c_.put(layout::kStartValue, values[0])
            .put(layout::kIncrement, values[1])
            .put(layout::kMinValue, values[2])
            .put(layout::kMaxValue, values[3])
            .put(layout::kCycles, !isNull(values[4]) && textOf(values[4]) == "1")
            // The server caches values per connection, so no value is the last one handed out.
            .put(layout::kLastValue, Null{})
            .put(layout::kCacheSize, values[5])
            .put(layout::kComment, comment);
        return c_.end();
    }

    void readRelations(Objects& out) {
        const auto tables = read(catalog_sql::kTables, "TABLE_NAME", "tables and views");
        // Ends before the other queries when there is nothing to describe; for a single object,
        // single() then reports it as gone.
        if (tables.empty()) return;
        // This has to come before readColumns(), which looks up the primary key's columns.
        readIndexes();
        readForeignKeys();
        readColumns();
        std::map<std::string, std::pair<Value, Value>> views;
        for (const auto& row : read(catalog_sql::kViews, "TABLE_NAME", "views"))
            views[textOf(row[0])] = {row[1], Value(yes(row[2]))};
        for (const auto& row : tables) {
            const std::string name = textOf(row[0]);
            const std::string type = textOf(row[1]);
            // The catalog puts the word VIEW in the comment of a view, which is no comment of the
            // user's, so it is dropped.
            const Value comment = textOf(row[2]).empty() || type == "VIEW" ? Value(Null{}) : row[2];
            if (type == "SEQUENCE") {
                out.emplace_back(name, sequence(name, comment));
                continue;
            }
            // A system view is listed as a view too. If the views query has no row for it, its
            // definition is null and it counts as not updatable.
            const bool view = type == "VIEW" || type == "SYSTEM VIEW";
            const Catalog::Text nameText = c_.text(name);
            std::int64_t count = 0;
            const Catalog::ObjectId columns = columnList(name, nameText, count);
            c_.begin(view ? tc::kView : tc::kTable, schemaText_, nameText);
            c_.addText(c_.name(layout::kObjectName), nameText);
            c_.addText(c_.name(layout::kSchemaName), schemaText_);
            c_.put(layout::kColumnCount, count).putObject(layout::kColumnList, columns);
            if (view) {
                const auto found = views.find(name);
                c_.put(layout::kDefinition, found == views.end() ? Value(Null{}) : found->second.first)
                    .put(layout::kIsUpdatable, found == views.end() ? Value(false) : found->second.second);
            } else {
                c_.put(layout::kPrimaryKey, lookup(primaryKeys_, name))
                    .put(layout::kIsTemporary, type == "TEMPORARY")
                    .put(layout::kIndexes, lookup(indexes_, name))
                    .put(layout::kForeignKeys, lookup(foreignKeys_, name))
                    .put(layout::kEngine, row[3]);
            }
            c_.put(layout::kComment, comment);
            out.emplace_back(name, c_.end());
        }
    }

    // Arguments are read for all routines at once and grouped by name and kind, so that a function
    // and a procedure of one name keep their own.
    void readRoutines(Objects& out) const {
        const auto routines = read(catalog_sql::kRoutines, "ROUTINE_NAME", "functions and procedures");
        if (routines.empty()) return;
        std::map<RoutineKey, std::vector<std::vector<Value>>> arguments;
        for (auto& row : read(catalog_sql::kParameters, "SPECIFIC_NAME", "routine arguments"))
            arguments[{textOf(row[0]), textOf(row[1])}].push_back(std::move(row));
        for (const auto& row : routines) {
            const std::string name = textOf(row[0]);
            const std::string kind = textOf(row[1]);
            const bool procedure = kind == "PROCEDURE";
            const Catalog::Text nameText = c_.text(name);
            std::vector<std::pair<Catalog::Text, Catalog::ObjectId>> items;
            auto found = arguments.find({name, kind});
            if (found != arguments.end()) {
                auto& rows = found->second;
                // Arguments are numbered by position, so they are put in that order whatever order
                // the rows came in.
                std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
                    return std::get<std::int64_t>(a[2]) < std::get<std::int64_t>(b[2]);
                });
                for (const auto& argument : rows) {
                    // Position 0 of a function is its result, not an argument.
                    if (std::get<std::int64_t>(argument[2]) == 0) continue;
                    // An argument without a name is listed by its position, "$2" for the second,
                    // while its name field stays null.
                    const std::string label =
                        isNull(argument[4]) ? "$" + textOf(argument[2]) : textOf(argument[4]);
                    const Catalog::Text labelText = c_.text(label);
                    c_.begin(tc::kArgument, schemaText_, labelText);
                    // A missing mode is recorded as IN, so this field is never null.
                    c_.put(layout::kName, argument[4])
                        .put(layout::kPosition, argument[2])
                        .put(layout::kDataType, argument[5])
                        .put(layout::kMode, isNull(argument[3]) ? Value(std::string("IN")) : argument[3]);
                    items.emplace_back(labelText, c_.end());
                }
            }
            // The arguments were each ended above, and the list is ended here, before the routine
            // that refers to it begins.
            c_.begin(tc::kArgumentList, schemaText_, nameText);
            for (const auto& [label, item] : items) c_.addObject(label, item);
            const Catalog::ObjectId list = c_.end();
            // Stays 0 for a procedure, where it is not used: the result is added further down for
            // functions only.
            Catalog::ObjectId result = 0;
            if (!procedure) {
                c_.begin(tc::kResult, schemaText_, nameText);
                c_.put(layout::kDataType, row[2]).put(layout::kReturnsSet, false);
                result = c_.end();
            }
            c_.begin(procedure ? tc::kProcedure : tc::kFunction, schemaText_, nameText);
            c_.addText(c_.name(layout::kObjectName), nameText);
            c_.addText(c_.name(layout::kSchemaName), schemaText_);
            c_.put(layout::kLanguage, row[3])
                .put(layout::kArgumentCount, static_cast<std::int64_t>(items.size()))
                .putObject(layout::kArgumentList, list);
            if (!procedure) c_.putObject(layout::kResult, result).put(layout::kIsDeterministic, yes(row[6]));
            c_.put(layout::kDataAccess, row[7])
                .put(layout::kSource, row[4])
                .put(layout::kComment, textOf(row[5]).empty() ? Value(Null{}) : row[5]);
            out.emplace_back(name, c_.end());
        }
    }

    struct BuiltColumn {
        std::int64_t position;
        Catalog::Text name;
        Catalog::ObjectId object;
    };

    // A reference, so the reader must not outlive the connection; describe() keeps it alive
    // through its shared_ptr while it reads.
    const Connection& connection_;
    const std::string schema_;
    // Empty when the whole database is read.
    const std::optional<std::string> only_;
    std::map<std::string, std::vector<BuiltColumn>> columns_;  // by table, by position
    // Kept as a list beside the joined text of primaryKeys_, because a search in the text could
    // match part of a name, such as "id" in "paid".
    std::map<std::string, std::vector<std::string>> primaryColumns_;
    std::map<std::string, std::string> primaryKeys_;
    std::map<std::string, std::string> indexes_;
    std::map<std::string, std::string> foreignKeys_;
};

// Runs one query for the names of the databases and hands each name to lazySchema, so this
// function reads no tables or routines itself.
ObjectPtr server(const std::shared_ptr<Connection>& connection) {
    const Rows schemas = connection->run(catalog_sql::kSchemas, {}, "cannot read the list of databases");
    const std::string name = connection->label();
    auto list = std::make_shared<MemoryObject>(tc::kSchemaList, std::string(), name);
    for (const auto& row : schemas.rows)
        list->add(textOf(row[0]), lazySchema<SchemaReader>(connection, textOf(row[0])));
    auto object = std::make_shared<MemoryObject>(tc::kDatabase, std::string(), name);
    // Empty when no database is chosen, which is shown as null.
    const std::string current = connection->currentDatabase();
    object->add(layout::kDatabaseName, name)
        .add(layout::kServerVersion, connection->serverVersion())
        .add(layout::kCurrentSchema, current.empty() ? Value(Null{}) : Value(current))
        .add(layout::kSchemaCount, static_cast<std::int64_t>(schemas.rows.size()))
        .add(layout::kSchemaList, std::move(list));
    return object;
}

}  // namespace

std::shared_ptr<MetadataObject> describe(const std::shared_ptr<Connection>& connection,
                                         const std::string& name) {
    // Each kind the resolver can answer with has its own branch below; no answer at all becomes a
    // failure naming the current database or, when none is chosen, the server.
    const auto resolved = resolveName(*connection, name);
    if (!resolved) {
        const std::string current = connection->currentDatabase();
        throw ServerFailure(
            "no schema object named \"" + name + "\" in " + (current.empty() ? connection->label() : current),
            1146);
    }
    switch (resolved->kind) {
        case ResolvedName::Kind::Database:
            return server(connection);
        case ResolvedName::Kind::Schema:
            return lazySchema<SchemaReader>(connection, resolved->name);
        case ResolvedName::Kind::Relation:
            // The reader lives only for this call, and `resolved->name` narrows its queries to the
            // one object.
            return SchemaReader(*connection, resolved->schema, resolved->name).relation();
        case ResolvedName::Kind::Routine:
            return SchemaReader(*connection, resolved->schema, resolved->name).routine();
    }
    // Reached only when the kind is none of the four handled above.
    throw failures::component("unknown kind of schema object");
}

}  // namespace dbclient::mariadb
