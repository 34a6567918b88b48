#include "dbclient/sqlite/sqlite_catalog.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <iterator>
#include <limits>

#include "dbclient/catalog_layout.h"
#include "dbclient/catalog_object_list.h"
#include "dbclient/column_attribute_names.h"
#include "dbclient/parallel_for.h"
#include "dbclient/sqlite/sqlite_database.h"
#include "dbclient/sqlite/sqlite_statement.h"
#include "dbclient/sqlite/sqlite_table_definition.h"
#include "dbclient/sqlite/sqlite_table_sql.h"
#include "failure/failure.h"

namespace dbclient::sqlite {

namespace {

using type_code::kColumn;
using type_code::kColumnList;
using type_code::kSequence;
using type_code::kTable;
using type_code::kView;

struct ColumnRow {
    std::string name;
    std::string declaredType;
    bool notNull = false;
    Value defaultValue;
    int pkOrder = 0;  // 1-based place in the primary key, 0 when not in it
};

struct IndexRow {
    std::string name;
    bool unique = false;
    bool partial = false;
    std::vector<std::string> columns;
    bool primaryKey = false;  // made for the primary key of a table with a rowid
};

struct ForeignKeyRow {
    std::int64_t id = 0;
    std::string table;
    std::vector<std::string> from, to;
    std::string onUpdate, onDelete;
};

struct ObjectRow {
    std::string name;
    bool isView = false;
    Value sql;
    CreateTableFacts facts;
    bool hasTriggers = false;
    std::vector<ColumnRow> columns;
    std::optional<Failure> columnFailure;
    std::vector<IndexRow> indexes;
    std::vector<ForeignKeyRow> foreignKeys;
    std::optional<Failure> keyFailure;  // indexes or foreign keys could not be read
    std::optional<std::int64_t> sequence;
    // Collations by column: the last one each names in a text the reader read, else SQLite's own.
    std::vector<Value> collations;
};

bool isInternal(const std::string& name) {
    return name.size() >= 7 && sqlite3_strnicmp(name.c_str(), "sqlite_", 7) == 0;
}

std::string joined(const std::vector<std::string>& parts, const char* separator = ", ") {
    std::string text;
    for (const auto& part : parts) {
        if (!text.empty()) text += separator;
        text += part;
    }
    return text;
}

// A declared type with one of these in its name has a size in its parentheses, not a precision.
constexpr std::string_view kSizedTypeWords[] = {"CHAR", "CLOB", "TEXT", "BINARY", "BLOB"};

bool containsIgnoringCase(std::string_view text, std::string_view word) {
    if (word.size() > text.size()) return false;
    for (std::size_t i = 0; i + word.size() <= text.size(); ++i)
        if (sqlite3_strnicmp(text.data() + i, word.data(), static_cast<int>(word.size())) == 0) return true;
    return false;
}

// Only a table whose text mentions one of these words needs reading closely; for the rest the
// defaults hold (BINARY everywhere, a rowid, no STRICT, no AUTOINCREMENT).
CreateTableFacts tableFacts(const Value& sql) {
    const auto* text = std::get_if<std::string>(&sql);
    if (!text) return {};
    // A virtual table's text is its module's arguments; SQLite is asked about it column by column.
    if (text->size() > 14 && sqlite3_strnicmp(text->c_str(), "CREATE VIRTUAL", 14) == 0) return {};
    for (const char* word : {"COLLATE", "ROWID", "STRICT", "AUTOINCREMENT"})
        if (containsIgnoringCase(*text, word)) return parseCreateTable(*text);
    CreateTableFacts facts;
    facts.parsed = true;
    return facts;
}

// Below this many objects a second thread costs more than it saves.
constexpr std::size_t kSerialBelow = 512;
constexpr std::size_t kMostParts = 8;

// How many parts to read `count` objects in: `asked`, or as many as help when 0.
std::size_t partsOf(std::size_t asked, std::size_t count) {
    if (asked == 0) return partsFor(count, kSerialBelow, kMostParts);
    return std::min(asked, std::max<std::size_t>(count, 1));
}

// Table facts come from the CREATE texts, read in one pass over the schema; only what those texts
// do not settle (views, virtual tables, texts the reader is unsure of) is asked of SQLite object by
// object. One broken object (a view over a dropped table) fails alone.
class Reader {
  public:
    Reader(const SqliteDatabase& db, const std::string& schema, const std::optional<std::string>& only,
           CatalogRoute route)
        : db_(db),
          schema_(schema),
          only_(only),
          route_(route),
          schemaTable_(quoteSqliteIdentifier(schema) + ".sqlite_schema") {}

    // Every object's facts, read on this thread.
    std::vector<ObjectRow> read() {
        readListed();
        std::vector<ObjectRow*> askSqlite;
        for (std::size_t i = 0; i < objects_.size(); ++i)
            if (!settleFromText(i)) askSqlite.push_back(&objects_[i]);
        this->askSqlite(askSqlite);
        return std::move(objects_);
    }

    // The same in steps, for a read in parts: the list of objects with their counters first, then
    // each object from its texts (any thread, one object on one thread), then SQLite on this thread
    // about the objects the texts did not settle.
    void readListed() {
        readSchema();
        if (hasSequenceTable_) readSequences();
    }
    std::vector<ObjectRow>& objects() { return objects_; }
    bool settleFromText(std::size_t i) {
        ObjectRow& object = objects_[i];
        if (!object.isView) return fromText(object, indexesOf_[i]);
        const std::optional<ViewText> text = viewText(object);
        return text && viewFromText(object, text->select, text->tableSql);
    }

    // What reading a view itself needs: its select, and the CREATE text of the table of this schema
    // it selects from, copied, as a read in parts lets go of the tables' rows meanwhile.
    struct ViewText {
        ViewSelect select;
        std::string tableSql;
    };
    std::optional<ViewText> viewText(const ObjectRow& view) const {
        // A temporary view may select from any schema.
        const auto* sql = std::get_if<std::string>(&view.sql);
        if (route_ != CatalogRoute::text || !sql || schema_ == "temp") return std::nullopt;
        std::optional<ViewSelect> select = parseViewSelect(*sql);
        if (!select) return std::nullopt;
        // A view's names are found in its own schema, ignoring ASCII case as SQLite does.
        const ObjectRow* table = find(select->table);
        if (!table)
            for (const ObjectRow& object : objects_)
                if (sqlite3_stricmp(object.name.c_str(), select->table.c_str()) == 0) {
                    table = &object;
                    break;
                }
        const auto* tableSql = table ? std::get_if<std::string>(&table->sql) : nullptr;
        if (!tableSql || table->isView) return std::nullopt;
        return ViewText{std::move(*select), *tableSql};
    }
    // The view's columns, as table_xinfo would give them; false when the texts do not settle them.
    static bool viewFromText(ObjectRow& view, const ViewSelect& select, std::string_view tableSql) {
        const std::optional<TableDefinition> table = parseTableDefinition(tableSql);
        if (!table) return false;
        const std::optional<std::vector<ViewColumn>> columns = viewColumns(select, *table);
        if (!columns) return false;
        view.columns.reserve(columns->size());
        for (const ViewColumn& c : *columns) {
            ColumnRow column;
            column.name = c.name;
            column.declaredType = c.declaredType;
            column.defaultValue = Null{};
            view.columns.push_back(std::move(column));
        }
        return true;
    }
    void askSqlite(const std::vector<ObjectRow*>& objects) {
        if (objects.empty()) return;
        readThroughPragmas(objects);
        for (ObjectRow* object : objects)
            if (!object->isView) readCollations(*object);
    }

  private:
    struct IndexEntry {
        std::string name;
        Value sql;  // NULL for the indexes SQLite makes for key constraints
    };

    // The objects are in name order.
    std::size_t indexOf(const std::string& name) const {
        const auto it =
            std::lower_bound(objects_.begin(), objects_.end(), name,
                             [](const ObjectRow& row, const std::string& n) { return row.name < n; });
        return it != objects_.end() && it->name == name ? static_cast<std::size_t>(it - objects_.begin())
                                                        : objects_.size();
    }
    ObjectRow* find(const std::string& name) {
        const std::size_t at = indexOf(name);
        return at < objects_.size() ? &objects_[at] : nullptr;
    }
    const ObjectRow* find(const std::string& name) const {
        const std::size_t at = indexOf(name);
        return at < objects_.size() ? &objects_[at] : nullptr;
    }

    // One read of the schema, in the order SQLite made its entries.
    void readSchema() {
        std::string sql = "SELECT type, name, tbl_name, sql FROM " + schemaTable_;
        if (only_) sql += " WHERE tbl_name = ?1 OR name = 'sqlite_sequence'";
        sql += " ORDER BY rowid";
        Statement statement(db_, sql);
        if (only_) statement.bindText(1, *only_);
        std::vector<std::pair<std::string, IndexEntry>> indexes;
        std::vector<std::string> triggered;
        // Sorted by name before they become objects, which are large to move.
        struct Listed {
            std::string name;
            bool isView;
            Value sql;
        };
        std::vector<Listed> listed;
        listed.reserve(1024);
        indexes.reserve(1024);
        while (statement.step()) {
            const std::string_view type = statement.columnView(0);
            if (type == "index") {
                indexes.push_back({statement.columnText(2), {statement.columnText(1), statement.column(3)}});
                continue;
            }
            if (type == "trigger") {
                triggered.push_back(statement.columnText(2));
                continue;
            }
            if (type != "table" && type != "view") continue;
            std::string name = statement.columnText(1);
            if (isInternal(name)) {
                if (sqlite3_stricmp(name.c_str(), "sqlite_sequence") == 0) hasSequenceTable_ = true;
                continue;
            }
            listed.push_back({std::move(name), type == "view", statement.column(3)});
        }
        // SQLite's order is often the names' order already.
        const auto byName = [](const Listed& a, const Listed& b) { return a.name < b.name; };
        if (!std::is_sorted(listed.begin(), listed.end(), byName))
            std::sort(listed.begin(), listed.end(), byName);
        objects_.resize(listed.size());
        for (std::size_t i = 0; i < listed.size(); ++i) {
            objects_[i].name = std::move(listed[i].name);
            objects_[i].isView = listed[i].isView;
            objects_[i].sql = std::move(listed[i].sql);
        }
        indexesOf_.resize(objects_.size());
        for (auto& [table, index] : indexes)
            if (const std::size_t at = indexOf(table); at < objects_.size())
                indexesOf_[at].push_back(std::move(index));
        // A view can be written through only by its INSTEAD OF triggers.
        for (const auto& table : triggered)
            if (ObjectRow* object = find(table)) object->hasTriggers = true;
    }

    // The table's facts from its own text and its indexes' texts, as SQLite would report them;
    // false when the texts do not settle them.
    bool fromText(ObjectRow& object, const std::vector<IndexEntry>& indexes) const {
        const auto* sql = std::get_if<std::string>(&object.sql);
        if (route_ != CatalogRoute::text || !sql) return false;
        std::optional<TableDefinition> table = parseTableDefinition(*sql);
        if (!table) return false;
        // SQLite lists a table's indexes newest first: those of CREATE INDEX, then those it made for
        // the key constraints, which are named after their place.
        std::vector<IndexRow> made, keyed;
        const std::string keyPrefix = "sqlite_autoindex_" + object.name + "_";
        for (const IndexEntry& entry : indexes) {
            const auto* indexSql = std::get_if<std::string>(&entry.sql);
            if (!indexSql) {
                const std::size_t place = keyed.size();
                if (place >= table->keyIndexes.size() || entry.name != keyPrefix + std::to_string(place + 1))
                    return false;
                keyed.push_back({entry.name, true, false, std::move(table->keyIndexes[place])});
                continue;
            }
            std::optional<IndexDefinition> index = parseIndexDefinition(*indexSql, *table);
            if (!index) return false;
            made.push_back({entry.name, index->unique, index->partial, std::move(index->columns)});
        }
        if (keyed.size() != table->keyIndexes.size()) return false;
        object.indexes.reserve(made.size() + keyed.size());
        std::move(made.rbegin(), made.rend(), std::back_inserter(object.indexes));
        std::move(keyed.rbegin(), keyed.rend(), std::back_inserter(object.indexes));

        object.facts.parsed = true;
        object.facts.strict = table->strict;
        object.facts.autoIncrement = table->autoIncrement;
        object.columns.reserve(table->columns.size());
        for (ColumnDefinition& c : table->columns) {
            object.collations.emplace_back(c.collation.empty() ? std::string("BINARY")
                                                               : std::move(c.collation));
            ColumnRow column;
            column.name = std::move(c.name);
            column.declaredType = std::move(c.declaredType);
            column.notNull = c.notNull;
            column.defaultValue =
                defaultValue(c.defaultText ? Value(std::move(*c.defaultText)) : Value(Null{}));
            column.pkOrder = c.pkOrder;
            object.columns.push_back(std::move(column));
        }
        // SQLite lists foreign keys newest first too.
        for (auto key = table->foreignKeys.rbegin(); key != table->foreignKeys.rend(); ++key) {
            ForeignKeyRow row;
            row.id = static_cast<std::int64_t>(object.foreignKeys.size());
            row.table = std::move(key->table);
            row.to = key->to.empty() ? std::vector<std::string>(key->from.size()) : std::move(key->to);
            row.from = std::move(key->from);
            row.onUpdate = std::move(key->onUpdate);
            row.onDelete = std::move(key->onDelete);
            object.foreignKeys.push_back(std::move(row));
        }
        return true;
    }

    // DEFAULT NULL is stored as the text NULL; it means no value.
    static Value defaultValue(Value value) {
        if (const auto* text = std::get_if<std::string>(&value);
            text && sqlite3_stricmp(text->c_str(), "NULL") == 0)
            return Null{};
        return value;
    }

    void readThroughPragmas(const std::vector<ObjectRow*>& objects) {
        for (ObjectRow* object : objects)
            if (!object->isView) object->facts = tableFacts(object->sql);
        perObject(
            objects, false,
            "SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?1, ?2)",
            [](ObjectRow& object, const Statement& row) {
                // Hidden columns of virtual tables are no part of the table as its user sees it.
                if (row.columnInt(5) == 1) return;
                ColumnRow column;
                column.name = row.columnText(0);
                column.declaredType = row.columnText(1);
                column.notNull = row.columnInt(2) != 0;
                column.defaultValue = defaultValue(row.column(3));
                column.pkOrder = static_cast<int>(row.columnInt(4));
                object.columns.push_back(std::move(column));
            },
            [](ObjectRow& object, const Failure& failure) {
                object.columns.clear();
                object.columnFailure = failure;
            });
        perObject(
            objects, true,
            "SELECT il.name, il.\"unique\", il.partial, ii.name, ii.seqno, il.origin = 'pk'"
            " FROM pragma_index_list(?1, ?2) AS il LEFT JOIN pragma_index_info(il.name, ?2) AS ii",
            [](ObjectRow& object, const Statement& row) {
                const std::string name = row.columnText(0);
                if (object.indexes.empty() || object.indexes.back().name != name) {
                    IndexRow index;
                    index.name = name;
                    index.unique = row.columnInt(1) != 0;
                    index.partial = row.columnInt(2) != 0;
                    index.primaryKey = row.columnInt(5) != 0;
                    object.indexes.push_back(std::move(index));
                }
                if (!row.columnIsNull(4))
                    object.indexes.back().columns.push_back(row.columnIsNull(3) ? "<expression>"
                                                                                : row.columnText(3));
            },
            [](ObjectRow& object, const Failure& failure) {
                object.indexes.clear();
                object.keyFailure = failure;
            });
        perObject(
            objects, true,
            "SELECT id, \"table\", \"from\", \"to\", on_update, on_delete FROM pragma_foreign_key_list(?1, "
            "?2)",
            [](ObjectRow& object, const Statement& row) {
                const std::int64_t id = row.columnInt(0);
                if (object.foreignKeys.empty() || object.foreignKeys.back().id != id) {
                    ForeignKeyRow key;
                    key.id = id;
                    key.table = row.columnText(1);
                    key.onUpdate = row.columnText(4);
                    key.onDelete = row.columnText(5);
                    object.foreignKeys.push_back(std::move(key));
                }
                object.foreignKeys.back().from.push_back(row.columnText(2));
                // A missing "to" column means the parent's primary key.
                object.foreignKeys.back().to.push_back(row.columnText(3));
            },
            [](ObjectRow& object, const Failure& failure) {
                object.foreignKeys.clear();
                object.keyFailure = failure;
            });
    }

    void readCollations(ObjectRow& row) const {
        row.collations.clear();
        row.collations.reserve(row.columns.size());
        for (const ColumnRow& column : row.columns) {
            const char* collation = nullptr;
            if (sqlite3_table_column_metadata(db_.handle(), schema_.c_str(), row.name.c_str(),
                                              column.name.c_str(), nullptr, &collation, nullptr, nullptr,
                                              nullptr) != SQLITE_OK ||
                !collation)
                row.collations.emplace_back(Null{});
            else
                row.collations.emplace_back(std::string(collation));
        }
    }

    void readSequences() {
        Statement statement(db_,
                            "SELECT name, seq FROM " + quoteSqliteIdentifier(schema_) + ".sqlite_sequence");
        while (statement.step())
            if (ObjectRow* object = find(statement.columnText(0))) object->sequence = statement.columnInt(1);
    }

    using RowHandler = std::function<void(ObjectRow&, const Statement&)>;
    using FailureHandler = std::function<void(ObjectRow&, const Failure&)>;

    // One pragma per object; `tablesOnly` leaves views out.
    void perObject(const std::vector<ObjectRow*>& objects, bool tablesOnly, const char* sql,
                   const RowHandler& handle, const FailureHandler& fail) const {
        std::optional<Statement> statement;
        try {
            statement.emplace(db_, sql);
        } catch (const Failure& failure) {
            for (ObjectRow* object : objects) fail(*object, failure);
            return;
        }
        for (ObjectRow* object : objects) {
            if (tablesOnly && object->isView) continue;
            try {
                statement->reset();
                statement->bindText(1, object->name);
                statement->bindText(2, schema_);
                while (statement->step()) handle(*object, *statement);
            } catch (const Failure& failure) {
                fail(*object, failure);
            }
        }
    }

    const SqliteDatabase& db_;
    const std::string schema_;
    const std::optional<std::string> only_;
    const CatalogRoute route_;
    const std::string schemaTable_;
    std::vector<ObjectRow> objects_;
    std::vector<std::vector<IndexEntry>> indexesOf_;
    bool hasSequenceTable_ = false;
};

Value optionalInt(const std::optional<std::int64_t>& value) {
    return value ? Value(*value) : Value(Null{});
}

Value textOrNull(const std::string& text) {
    return text.empty() ? Value(Null{}) : Value(text);
}

std::string describeIndex(const IndexRow& index) {
    std::string text = index.name;
    if (index.unique) text += " UNIQUE";
    text += " (" + joined(index.columns) + ")";
    if (index.partial) text += " partial";
    return text;
}

std::string describeForeignKey(const ForeignKeyRow& key) {
    const bool toPrimaryKey =
        std::all_of(key.to.begin(), key.to.end(), [](const std::string& c) { return c.empty(); });
    // Appended piece by piece: GCC 12 misreads "(" + text as an overlapping copy.
    std::string text;
    text.append("(").append(joined(key.from)).append(") REFERENCES ").append(key.table);
    if (!toPrimaryKey) text.append(" (").append(joined(key.to)).append(")");
    if (!key.onUpdate.empty() && key.onUpdate != "NO ACTION") text.append(" ON UPDATE ").append(key.onUpdate);
    if (!key.onDelete.empty() && key.onDelete != "NO ACTION") text.append(" ON DELETE ").append(key.onDelete);
    return text;
}

// Writes the rows into a catalog, each object's nested objects first.
class Builder {
  public:
    Builder(Catalog& catalog, const std::string& schema)
        : c_(catalog), schema_(schema), schemaText_(catalog.text(schema)) {}

    Catalog::ObjectId build(const ObjectRow& row) const {
        const Catalog::Text name = c_.text(row.name);
        const Catalog::ObjectId columns = columnList(row, name);
        const Catalog::ObjectId sequenceObject = row.sequence ? sequence(row, name) : 0;
        const Value& definition = row.sql;
        c_.begin(row.isView ? kView : kTable, schemaText_, name);
        c_.addText(c_.name(layout::kObjectName), name);
        c_.addText(c_.name(layout::kSchemaName), schemaText_);
        c_.add(c_.name(layout::kColumnCount),
               row.columnFailure ? Value(Null{}) : Value(std::int64_t(row.columns.size())));
        c_.addObject(c_.name(layout::kColumnList), columns);
        if (row.isView) {
            c_.add(c_.name(layout::kDefinition), definition);
            c_.add(c_.name(layout::kIsUpdatable), row.hasTriggers);
            return c_.end();
        }
        c_.add(c_.name(layout::kPrimaryKey), primaryKey(row));
        c_.add(c_.name(layout::kIsTemporary), schema_ == "temp");
        c_.add(c_.name(layout::kWithoutRowid), row.facts.withoutRowid);
        c_.add(c_.name(layout::kStrict), row.facts.strict);
        c_.add(c_.name(layout::kAutoIncrement), row.facts.autoIncrement && isRowidAlias(row));
        if (row.sequence) c_.addObject(c_.name(layout::kSequence), sequenceObject);
        addKeys(row);
        c_.add(c_.name(layout::kDefinition), definition);
        return c_.end();
    }

  private:
    Catalog::ObjectId columnList(const ObjectRow& row, Catalog::Text name) const {
        // The reader sees the reason each time it looks, in place of the columns.
        if (row.columnFailure) return c_.failing(kColumnList, schemaText_, name, *row.columnFailure);
        const bool rowidAlias = isRowidAlias(row);
        std::vector<std::pair<Catalog::Text, Catalog::ObjectId>> columns;
        columns.reserve(row.columns.size());
        for (std::size_t i = 0; i < row.columns.size(); ++i) {
            const Catalog::Text columnName = c_.text(row.columns[i].name);
            columns.emplace_back(columnName, column(row, i, columnName, rowidAlias));
        }
        c_.begin(kColumnList, schemaText_, name);
        for (const auto& [columnName, object] : columns) c_.addObject(columnName, object);
        return c_.end();
    }

    Catalog::ObjectId column(const ObjectRow& row, std::size_t i, Catalog::Text name, bool rowidAlias) const {
        const ColumnRow& c = row.columns[i];
        const auto position = static_cast<std::int64_t>(i + 1);
        const DeclaredTypeSize size = parseDeclaredType(c.declaredType);
        // A rowid alias and every key column of a WITHOUT ROWID table refuse NULL without saying so.
        const bool nullable = !c.notNull && !(c.pkOrder > 0 && (rowidAlias || row.facts.withoutRowid));
        const Value collationValue = row.isView ? Value(Null{}) : collation(row, i);
        const ColumnAttributeNames& n = columnNames_;
        c_.begin(kColumn, schemaText_, name);
        c_.addText(n.name, name);
        c_.add(n.position, position);
        c_.add(n.dataType, textOrNull(c.declaredType));
        c_.add(n.dataSize, optionalInt(size.size));
        c_.add(n.precision, optionalInt(size.precision));
        c_.add(n.scale, optionalInt(size.scale));
        c_.add(n.isNullable, nullable);
        c_.add(n.defaultValue, c.defaultValue);
        c_.add(n.isPrimaryKey, c.pkOrder > 0);
        c_.add(n.collation, collationValue);
        return c_.end();
    }

    static Value collation(const ObjectRow& row, std::size_t i) {
        return i < row.collations.size() ? row.collations[i] : Value(Null{});
    }

    static bool isRowidAlias(const ObjectRow& row) {
        if (row.isView || row.facts.withoutRowid) return false;
        const ColumnRow* key = nullptr;
        for (const auto& c : row.columns) {
            if (c.pkOrder == 0) continue;
            if (key) return false;
            key = &c;
        }
        if (!key || sqlite3_stricmp(key->declaredType.c_str(), "INTEGER") != 0) return false;
        // INTEGER PRIMARY KEY DESC is an ordinary column with an index of its own.
        return std::none_of(row.indexes.begin(), row.indexes.end(),
                            [](const IndexRow& index) { return index.primaryKey; });
    }

    static Value primaryKey(const ObjectRow& row) {
        std::vector<const ColumnRow*> keys;
        for (const auto& c : row.columns)
            if (c.pkOrder > 0) keys.push_back(&c);
        if (keys.empty()) return Null{};
        std::sort(keys.begin(), keys.end(),
                  [](const ColumnRow* a, const ColumnRow* b) { return a->pkOrder < b->pkOrder; });
        std::vector<std::string> names;
        for (const auto* c : keys) names.push_back(c->name);
        return joined(names);
    }

    Catalog::ObjectId sequence(const ObjectRow& row, Catalog::Text name) const {
        c_.begin(kSequence, schemaText_, name);
        c_.addText(c_.name(layout::kObjectName), name);
        c_.addText(c_.name(layout::kSchemaName), schemaText_);
        c_.add(c_.name(layout::kStartValue), std::int64_t{1});
        c_.add(c_.name(layout::kIncrement), std::int64_t{1});
        c_.add(c_.name(layout::kMinValue), std::int64_t{1});
        c_.add(c_.name(layout::kMaxValue), std::numeric_limits<std::int64_t>::max());
        c_.add(c_.name(layout::kCycles), false);
        c_.add(c_.name(layout::kLastValue), *row.sequence);
        return c_.end();
    }

    void addKeys(const ObjectRow& row) const {
        if (row.keyFailure) {
            c_.add(c_.name(layout::kIndexes), row.keyFailure->message);
            c_.add(c_.name(layout::kForeignKeys), row.keyFailure->message);
            return;
        }
        std::vector<std::string> indexes, keys;
        for (const auto& index : row.indexes) indexes.push_back(describeIndex(index));
        for (const auto& key : row.foreignKeys) keys.push_back(describeForeignKey(key));
        c_.add(c_.name(layout::kIndexCount), std::int64_t(row.indexes.size()));
        c_.add(c_.name(layout::kIndexes), textOrNull(joined(indexes, "; ")));
        c_.add(c_.name(layout::kForeignKeyCount), std::int64_t(row.foreignKeys.size()));
        c_.add(c_.name(layout::kForeignKeys), textOrNull(joined(keys, "; ")));
    }

    Catalog& c_;
    const std::string& schema_;
    const Catalog::Text schemaText_;
    const ColumnAttributeNames columnNames_{c_};
};

}  // namespace

DeclaredTypeSize parseDeclaredType(const std::string& declaredType) {
    DeclaredTypeSize result;
    const auto open = declaredType.find('(');
    if (open == std::string::npos) return result;
    const auto close = declaredType.find(')', open);
    if (close == std::string::npos) return result;
    std::int64_t numbers[2] = {};
    std::size_t count = 0;
    std::size_t at = open + 1;
    while (at < close) {
        while (at < close && (declaredType[at] == ' ' || declaredType[at] == '+')) ++at;
        std::size_t end = at;
        while (end < close && std::isdigit(static_cast<unsigned char>(declaredType[end]))) ++end;
        if (end == at || end - at > 18 || count == 2) return result;
        std::from_chars(declaredType.data() + at, declaredType.data() + end, numbers[count++]);
        at = end;
        while (at < close && declaredType[at] == ' ') ++at;
        if (at < close && declaredType[at] != ',') return result;
        ++at;
    }
    const std::string_view base(declaredType.data(), open);
    const bool sized = std::any_of(std::begin(kSizedTypeWords), std::end(kSizedTypeWords),
                                   [&](std::string_view word) { return containsIgnoringCase(base, word); });
    if (count == 1) {
        (sized ? result.size : result.precision) = numbers[0];
    } else if (count == 2) {
        result.precision = numbers[0];
        result.scale = numbers[1];
    }
    return result;
}

namespace {

// Room for what the builder writes of `rows`, so the text arena does not outgrow it by half again.
void reserveFor(Catalog& catalog, const ObjectRow* first, const ObjectRow* last) {
    // Per object its own attributes, its column list and a sequence; per column ten attributes.
    std::size_t objectRoom = 1, attributeRoom = static_cast<std::size_t>(last - first), textRoom = 0;
    for (const ObjectRow* row = first; row != last; ++row) {
        objectRoom += 3 + row->columns.size();
        attributeRoom += 16 + 11 * row->columns.size();
        const auto* sql = std::get_if<std::string>(&row->sql);
        textRoom += 8 + row->name.size() + (sql ? sql->size() + 4 : 0) + 160;
        for (const ColumnRow& column : row->columns)
            textRoom += 24 + column.name.size() + column.declaredType.size();
    }
    catalog.reserve(objectRoom, attributeRoom, textRoom);
}

std::vector<Catalog::ObjectId> build(Catalog& catalog, const std::string& schema, const ObjectRow* first,
                                     const ObjectRow* last) {
    reserveFor(catalog, first, last);
    const Builder builder(catalog, schema);
    std::vector<Catalog::ObjectId> objects;
    objects.reserve(static_cast<std::size_t>(last - first));
    for (const ObjectRow* row = first; row != last; ++row) objects.push_back(builder.build(*row));
    return objects;
}

}  // namespace

std::vector<Catalog::ObjectId> readSchemaObjects(const SqliteDatabase& database, Catalog& catalog,
                                                 const std::string& schema,
                                                 const std::optional<std::string>& only, CatalogRoute route) {
    const std::vector<ObjectRow> rows = Reader(database, schema, only, route).read();
    return build(catalog, schema, rows.data(), rows.data() + rows.size());
}

SchemaObjectList readSchemaObjectList(const SqliteDatabase& database, const std::string& schema,
                                      std::size_t parts) {
    Reader reader(database, schema, {}, CatalogRoute::text);
    reader.readListed();
    std::vector<ObjectRow>& rows = reader.objects();
    const std::size_t count = rows.size();
    const std::size_t used = partsOf(parts, count);
    // A catalog per part, and one more for the objects SQLite is asked about.
    std::vector<std::shared_ptr<Catalog>> catalogs(used + 1);
    std::vector<CatalogEntry> entries(count);
    std::vector<char> unsettled(count);
    // The views are read on this thread while the parts run, from their texts where those settle
    // them, else by SQLite.
    std::vector<std::pair<ObjectRow*, std::optional<Reader::ViewText>>> views;
    for (ObjectRow& row : rows)
        if (row.isView) views.emplace_back(&row, reader.viewText(row));
    const auto readViews = [&] {
        std::vector<ObjectRow*> unsure;
        for (auto& [view, text] : views)
            if (!text || !Reader::viewFromText(*view, text->select, text->tableSql)) unsure.push_back(view);
        reader.askSqlite(unsure);
    };
    // The listing's texts were made on this thread and are let go of here, after the parts: letting
    // go of them in the parts had them all wait for this thread's malloc arena.
    std::vector<std::vector<std::pair<std::string, Value>>> listed(used);
    const auto fromTexts = [&](std::size_t first, std::size_t last, std::size_t part) {
        listed[part].reserve(last - first);
        const auto catalog = Catalog::make();
        // The texts an object stores are parts of its CREATE texts, or made from such parts.
        std::size_t textRoom = 0;
        for (std::size_t i = first; i < last; ++i) {
            const auto* sql = std::get_if<std::string>(&rows[i].sql);
            textRoom += 200 + rows[i].name.size() + (sql ? 2 * sql->size() : 0);
        }
        catalog->reserve(0, 0, textRoom);
        const Builder builder(*catalog, schema);
        for (std::size_t i = first; i < last; ++i) {
            // A view's columns need its SELECT compiled: SQLite is asked meanwhile, on the calling thread.
            if (rows[i].isView) continue;
            if (!reader.settleFromText(i)) {
                unsettled[i] = 1;
                continue;
            }
            entries[i] = {static_cast<std::uint32_t>(part), builder.build(rows[i])};
            // Let go at once of what this thread made, so the next object's reading reuses its memory.
            listed[part].emplace_back(std::move(rows[i].name), std::move(rows[i].sql));
            rows[i] = ObjectRow{};
        }
        catalogs[part] = catalog;
    };
    parallelFor(count, used, fromTexts, readViews);
    std::vector<ObjectRow*> tables;
    for (std::size_t i = 0; i < count; ++i)
        if (unsettled[i]) tables.push_back(&rows[i]);
    reader.askSqlite(tables);
    catalogs[used] = Catalog::make();
    const Builder builder(*catalogs[used], schema);
    for (std::size_t i = 0; i < count; ++i)
        if (rows[i].isView || unsettled[i])
            entries[i] = {static_cast<std::uint32_t>(used), builder.build(rows[i])};
    return {count, objectListOver(std::move(catalogs), std::move(entries), schema)};
}

}  // namespace dbclient::sqlite
