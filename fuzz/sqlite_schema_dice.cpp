#include "fuzz/sqlite_schema_dice.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>

#include "dbclient/catalog.h"
#include "dbclient/metadata.h"
#include "dbclient/sqlite/sqlite_catalog.h"
#include "dbclient/sqlite/sqlite_connect.h"
#include "dbclient/sqlite/sqlite_database.h"
#include "dbclient/sqlite/sqlite_table_definition.h"
#include "failure/failure.h"

namespace kvfuzz {

namespace {

// N comes from the array itself, so a list can grow without a change here. An empty entry is
// allowed and means that nothing is written.
template <typename T, std::size_t N>
const T& oneOf(const Pick& pick, const T (&items)[N]) {
    return items[pick(N)];
}

// True once in `in` draws on an even spread, and true for a draw of 0. An input that has run out
// and yields zeros therefore makes each chance come true, so a loop that depends on one needs a
// bound of its own.
bool chance(const Pick& pick, std::uint32_t in) {
    return pick(in) == 0;
}

// The same name spelled the ways SQLite reads as one: bare, in double quotes, brackets, backquotes,
// in other letter cases.
std::string spelled(const Pick& pick, const std::string& name) {
    // For c0 the results are "c0", [c0], `c0`, C0 and c0. The names made here hold no quotes or
    // brackets, so nothing has to be doubled inside them.
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return std::toupper(c); });
    switch (pick(5)) {
        case 0:
            return "\"" + name + "\"";
        case 1:
            return "[" + name + "]";
        case 2:
            return "`" + name + "`";
        case 3:
            return upper;
        default:
            return name;
    }
}

// The empty entry makes a column without a type. Others have several words, or a comma inside
// brackets, which must not end the column for the reader.
const char* const kTypes[] = {
    "",     "INTEGER", "int",           "Integer",          "TEXT",   "text", "VARCHAR(10)", "REAL",
    "BLOB", "ANY",     "NUMERIC(8, 2)", "double precision", "BOOLEAN"};
// STRICT tables take just a few type names and need one on each column, hence a list of its own
// without an empty entry.
const char* const kStrictTypes[] = {"INT", "INTEGER", "integer", "REAL", "TEXT", "text", "BLOB", "ANY"};
// Defaults with commas, brackets, signs and quotes inside them, since the reader has to find where
// the default ends and keep its text as SQLite does.
const char* const kDefaults[] = {"0",    "-1",      "1.5",     "'x'",         "'a, b'",
                                 "NULL", "(1 + 2)", "X'00ff'", "-0.5e+2",     "CURRENT_TIME",
                                 "''",   "TRUE",    "+7",      "(lower('A'))"};
const char* const kCollations[] = {"NOCASE", "RTRIM", "BINARY", "nocase", "\"RTRIM\""};
const char* const kActions[] = {"CASCADE", "SET NULL", "SET DEFAULT", "RESTRICT", "NO ACTION"};

// The plain spelling. Each table has at least c0, so constraints, indexes and references can name
// that column without looking at the table.
std::string column(int index) {
    return "c" + std::to_string(index);
}

// Builds one column: its name, perhaps a type, then constraints in shuffled order. `keyTaken` goes
// in and out, because a table may have one primary key, and it is shared with the table constraint
// in createTable.
std::string columnDefinition(const Pick& pick, int index, bool strict, bool& keyTaken, int tableIndex) {
    std::string text = spelled(pick, column(index));
    const std::string type = strict ? oneOf(pick, kStrictTypes) : oneOf(pick, kTypes);
    if (!type.empty()) text += " " + type;
    std::vector<std::string> parts;
    if (chance(pick, 4)) parts.push_back("NOT NULL");
    if (chance(pick, 12)) parts.push_back("NULL");
    if (!keyTaken && chance(pick, 4)) {
        keyTaken = true;
        std::string key = "PRIMARY KEY";
        if (chance(pick, 5)) key += pick(2) ? " ASC" : " DESC";
        if (chance(pick, 6)) key += " ON CONFLICT ABORT";
        // Added whatever the column's type is. SQLite takes AUTOINCREMENT on an INTEGER PRIMARY
        // KEY alone and refuses the whole table otherwise, which then drops out of the comparison.
        if (chance(pick, 3)) key += " AUTOINCREMENT";
        parts.push_back(key);
    }
    if (chance(pick, 6)) parts.push_back(chance(pick, 3) ? "UNIQUE ON CONFLICT IGNORE" : "UNIQUE");
    // Drawn before the default, because SQLite refuses a DEFAULT on a generated column.
    const bool generated = chance(pick, 10);
    if (!generated && chance(pick, 4)) parts.push_back("DEFAULT " + std::string(oneOf(pick, kDefaults)));
    // A column may carry several COLLATE clauses, and the reader must settle on the same one as
    // SQLite. The bound of three ends the loop when each draw says yes.
    for (int collations = 0; collations < 3 && chance(pick, 3); ++collations)
        parts.push_back("COLLATE " + std::string(oneOf(pick, kCollations)));
    // The string holds a comma and the word COLLATE, neither of which may be taken for the end of
    // the column or for a constraint.
    if (chance(pick, 8)) parts.push_back("CHECK (" + column(index) + " <> 'no, COLLATE x')");
    if (tableIndex > 0 && chance(pick, 8)) {
        std::string references = "REFERENCES t0";
        if (pick(2)) references += " (c0)";
        if (chance(pick, 2)) references += " ON DELETE " + std::string(oneOf(pick, kActions));
        if (chance(pick, 3)) references += " ON UPDATE " + std::string(oneOf(pick, kActions));
        if (chance(pick, 4)) references += " DEFERRABLE INITIALLY DEFERRED";
        parts.push_back(references);
    }
    if (generated) {
        // A generated column cannot refer to itself, so the first column gets a constant and the
        // others build on c0.
        const std::string expression = index > 0 ? column(0) + " || 'x'" : "1";
        parts.push_back((pick(2) ? "GENERATED ALWAYS AS (" : "AS (") + expression + ")" +
                        (pick(2) ? (pick(2) ? " STORED" : " VIRTUAL") : ""));
    }
    // A named constraint, with the name spelled in one of several ways: the reader has to step
    // over the name and still see NOT NULL.
    if (chance(pick, 10))
        parts.push_back("CONSTRAINT " + spelled(pick, "k" + std::to_string(index)) + " NOT NULL");
    // Constraints come in any order.
    for (std::size_t i = parts.size(); i > 1; --i)
        std::swap(parts[i - 1], parts[pick(static_cast<std::uint32_t>(i))]);
    for (const std::string& part : parts) text += " " + part;
    return text;
}

// Draws one to three columns, no more than `columns`. A repeated draw is skipped, so the list can
// come out shorter but not empty: the draws 2, 2, 4 of five give (c2, c4). `collate` is off for a
// primary key and on for UNIQUE and for indexes.
std::string columnList(const Pick& pick, int columns, bool collate) {
    const int count = 1 + static_cast<int>(pick(static_cast<std::uint32_t>(std::min(columns, 3))));
    std::vector<int> chosen;
    for (int i = 0; i < count; ++i) {
        const int c = static_cast<int>(pick(static_cast<std::uint32_t>(columns)));
        if (std::find(chosen.begin(), chosen.end(), c) == chosen.end()) chosen.push_back(c);
    }
    std::string text = "(";
    for (std::size_t i = 0; i < chosen.size(); ++i) {
        text += (i ? ", " : "") + spelled(pick, "c" + std::to_string(chosen[i]));
        if (collate && chance(pick, 4)) text += " COLLATE " + std::string(oneOf(pick, kCollations));
        if (collate && chance(pick, 4)) text += pick(2) ? " ASC" : " DESC";
    }
    return text + ")";
}

// Columns come first, then the table constraints, then the options after the closing bracket. The
// table has one to five columns, named from c0 up.
std::string createTable(const Pick& pick, int tableIndex) {
    const bool strict = chance(pick, 3);
    const int columns = 1 + static_cast<int>(pick(5));
    bool keyTaken = false;
    std::string text = "CREATE TABLE " + spelled(pick, "t" + std::to_string(tableIndex)) + " (";
    for (int i = 0; i < columns; ++i)
        text += (i ? ", " : "") + columnDefinition(pick, i, strict, keyTaken, tableIndex);
    // A key on the table is drawn only if no column took it, as SQLite refuses a second one.
    if (!keyTaken && chance(pick, 3)) {
        keyTaken = true;
        text += ", PRIMARY KEY " + columnList(pick, columns, false);
    }
    // SQLite lets the comma between two table constraints be left out, so the reader must cope
    // with that too. Right after a column definition the same spelling is a syntax error, and the
    // table drops out.
    if (chance(pick, 4))
        text += std::string(pick(2) ? ", " : " ") + "UNIQUE " + columnList(pick, columns, true);
    if (chance(pick, 6)) text += ", CONSTRAINT chk CHECK (c0 IS NOT 'x')";
    if (tableIndex > 0 && chance(pick, 5))
        text +=
            ", FOREIGN KEY (c0) REFERENCES t0" + std::string(pick(2) ? " (c0)" : "") + " ON DELETE CASCADE";
    text += ")";
    std::vector<std::string> options;
    if (strict) options.push_back("STRICT");
    // WITHOUT ROWID needs a primary key, so it is drawn only when there is one.
    if (keyTaken && chance(pick, 4)) options.push_back("WITHOUT ROWID");
    // The draw for the swap is taken only when both options are there. SQLite accepts them in
    // either order.
    if (options.size() == 2 && pick(2)) std::swap(options[0], options[1]);
    for (std::size_t i = 0; i < options.size(); ++i) text += (i ? ", " : " ") + options[i];
    return text;
}

// The name joins table and index number, as in i1_0, so no two indexes of one schema share a name.
std::string createIndex(const Pick& pick, int tableIndex, int indexNumber) {
    std::string text = std::string("CREATE ") + (chance(pick, 3) ? "UNIQUE " : "") + "INDEX " +
                       (chance(pick, 4) ? "IF NOT EXISTS " : "") +
                       spelled(pick, "i" + std::to_string(tableIndex) + "_" + std::to_string(indexNumber)) +
                       " ON " + spelled(pick, "t" + std::to_string(tableIndex)) + " ";
    // Draws from five columns though the table may have fewer; SQLite decides what becomes of an
    // index that names a missing one.
    std::string list = columnList(pick, 5, true);
    // Inserted before the closing bracket: (c1) becomes (c1, c0 + 1). Such a term is an
    // expression, for which SQLite has no column name.
    if (chance(pick, 4)) list.insert(list.size() - 1, pick(2) ? ", c0 + 1" : ", lower(c0)");
    text += list;
    if (chance(pick, 5)) text += " WHERE c0 IS NOT NULL";
    return text;
}

// --- what SQLite says ---

using Db = std::unique_ptr<sqlite3, decltype(&sqlite3_close_v2)>;

// A result row as text. An empty optional is SQL NULL, and text() shows it as <null>, so that NULL
// and the empty text stay different in a comparison.
struct Row {
    std::vector<std::optional<std::string>> fields;
    std::string text(std::size_t i) const { return fields.at(i).value_or("<null>"); }
};

// Runs one statement and returns its rows; `params` fill ?1, ?2 and so on in order. A statement
// that cannot be prepared gives no rows, the same as an empty result, so callers cannot tell the
// two apart.
std::vector<Row> query(sqlite3* db, const std::string& sql, const std::vector<std::string>& params) {
    sqlite3_stmt* raw = nullptr;
    std::vector<Row> rows;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK) return rows;
    const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
    for (std::size_t i = 0; i < params.size(); ++i)
        sqlite3_bind_text(raw, static_cast<int>(i + 1), params[i].c_str(), -1, SQLITE_TRANSIENT);
    // Ends at the first step that yields no row, be it the end of the result or an error.
    while (sqlite3_step(raw) == SQLITE_ROW) {
        Row row;
        for (int c = 0; c < sqlite3_column_count(raw); ++c) {
            // The pointer is null for SQL NULL and is good only until the next step, so the text
            // is copied into the row.
            const auto* text = sqlite3_column_text(raw, c);
            row.fields.push_back(text ? std::optional<std::string>(reinterpret_cast<const char*>(text))
                                      : std::nullopt);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Writes to the caller's list through a reference, so the list must outlive this object. Checks go
// on after a difference, and one run can report many.
class Differences {
  public:
    explicit Differences(std::vector<std::string>& out) : out_(out) {}
    template <typename A, typename B>
    void expect(const std::string& what, const A& ours, const B& sqlites) {
        if (!(ours == sqlites)) out_.push_back(what + ": ours " + show(ours) + ", SQLite " + show(sqlites));
    }

  private:
    static std::string show(const std::string& s) { return "\"" + s + "\""; }
    // Without this overload a C string would become a bool, since that built-in conversion wins
    // over the one to std::string.
    static std::string show(const char* s) { return show(std::string(s)); }
    static std::string show(bool b) { return b ? "true" : "false"; }
    static std::string show(int i) { return std::to_string(i); }
    static std::string show(std::size_t i) { return std::to_string(i); }
    static std::string show(const std::vector<std::string>& list) {
        std::string text = "(";
        for (std::size_t i = 0; i < list.size(); ++i) text += (i ? ", " : "") + list[i];
        return text + ")";
    }
    std::vector<std::string>& out_;
};

// One column as SQLite describes it. `pk` is the place in the primary key counted from 1, or 0
// outside it. `hidden` is 0 for an ordinary column, 1 for a hidden one of a virtual table, 2 for a
// virtual and 3 for a stored generated column.
struct SqliteColumn {
    std::string name, type;
    bool notNull = false;
    std::optional<std::string> defaultText;
    int pk = 0;
    int hidden = 0;
    std::string collation;
    bool autoIncrement = false;
};

std::vector<SqliteColumn> sqliteColumns(sqlite3* db, const std::string& table) {
    std::vector<SqliteColumn> columns;
    for (const Row& row :
         query(db, "SELECT name, type, \"notnull\", dflt_value, pk, hidden FROM pragma_table_xinfo(?1)",
               {table})) {
        SqliteColumn c;
        c.name = row.text(0);
        c.type = row.fields[1].value_or("");
        c.notNull = row.text(2) != "0";
        // Kept optional, because a column without a default differs from one declared DEFAULT
        // NULL, whose text here is NULL.
        c.defaultText = row.fields[3];
        c.pk = std::stoi(row.text(4));
        c.hidden = std::stoi(row.text(5));
        // The string belongs to SQLite, so it is copied at once. If the call fails, the collation
        // stays empty.
        const char* collation = nullptr;
        int autoInc = 0;
        if (sqlite3_table_column_metadata(db, "main", table.c_str(), c.name.c_str(), nullptr, &collation,
                                          nullptr, nullptr, &autoInc) == SQLITE_OK &&
            collation)
            c.collation = collation;
        c.autoIncrement = autoInc != 0;
        columns.push_back(std::move(c));
    }
    return columns;
}

std::vector<std::string> indexColumns(sqlite3* db, const std::string& index) {
    std::vector<std::string> names;
    for (const Row& row : query(db, "SELECT name FROM pragma_index_info(?1) ORDER BY seqno", {index}))
        names.push_back(row.fields[0].value_or("<expression>"));
    return names;
}

// The reader's definition of one table against the pragmas.
void compareDefinition(sqlite3* db, const std::string& table, const std::string& sql,
                       const dbclient::sqlite::TableDefinition& definition, Differences& d) {
    const std::vector<SqliteColumn> columns = sqliteColumns(db, table);
    // The counts are compared first and the loop stops at the shorter list, so a missing column is
    // reported once and cannot lead past the end of either list.
    d.expect(table + " column count", definition.columns.size(), columns.size());
    // The reader keeps one flag for the table, while SQLite tells it of a column, so the columns'
    // flags are joined before they are compared.
    bool autoIncrement = false;
    for (std::size_t i = 0; i < std::min(columns.size(), definition.columns.size()); ++i) {
        const auto& ours = definition.columns[i];
        const SqliteColumn& theirs = columns[i];
        const std::string at = table + "." + theirs.name + " ";
        d.expect(at + "name", ours.name, theirs.name);
        d.expect(at + "type", ours.declaredType, theirs.type);
        d.expect(at + "notnull", ours.notNull, theirs.notNull);
        d.expect(at + "default", ours.defaultText.value_or("<null>"), theirs.defaultText.value_or("<null>"));
        d.expect(at + "pk", ours.pkOrder, theirs.pk);
        d.expect(at + "hidden", ours.hidden, theirs.hidden);
        // The reader leaves the collation empty when none is declared, where SQLite names its
        // default, BINARY.
        d.expect(at + "collation", ours.collation.empty() ? std::string("BINARY") : ours.collation,
                 theirs.collation);
        autoIncrement = autoIncrement || theirs.autoIncrement;
    }
    d.expect(table + " autoincrement", definition.autoIncrement, autoIncrement);
    const auto strict =
        query(db, "SELECT strict FROM pragma_table_list WHERE schema = 'main' AND name = ?1", {table});
    d.expect(table + " strict", definition.strict, !strict.empty() && strict[0].text(0) == "1");

    // The indexes SQLite made for the key constraints, by their place.
    std::vector<std::vector<std::string>> keyIndexes;
    // SQLite numbers these names from 1, as in sqlite_autoindex_t0_1, and the search stops at the
    // first number not found. The reader's list must hold the same indexes in the same order.
    for (std::size_t place = 1;; ++place) {
        const std::string name = "sqlite_autoindex_" + table + "_" + std::to_string(place);
        if (query(db, "SELECT 1 FROM pragma_index_list(?1) WHERE name = ?2", {table, name}).empty()) break;
        keyIndexes.push_back(indexColumns(db, name));
    }
    d.expect(table + " key index count", definition.keyIndexes.size(), keyIndexes.size());
    for (std::size_t i = 0; i < std::min(keyIndexes.size(), definition.keyIndexes.size()); ++i)
        d.expect(table + " key index " + std::to_string(i + 1), definition.keyIndexes[i], keyIndexes[i]);

    // Foreign keys, which SQLite numbers newest first.
    const auto keys = query(db,
                            "SELECT id, \"table\", \"from\", \"to\", on_update, on_delete FROM "
                            "pragma_foreign_key_list(?1) ORDER BY id DESC, seq",
                            {table});
    // One entry for each key: table, ON UPDATE, ON DELETE, then a "from>to" text for each column.
    // FOREIGN KEY (c0) REFERENCES t0 ON DELETE CASCADE gives t0, NO ACTION, CASCADE, c0><null>.
    std::vector<std::vector<std::string>> theirs;
    std::string lastId;
    for (const Row& row : keys) {
        // A key over several columns comes as several rows with one id. No id is the empty text,
        // so the first row opens an entry and back() below has something to return.
        if (row.text(0) != lastId) theirs.push_back({row.text(1), row.text(4), row.text(5)});
        lastId = row.text(0);
        theirs.back().push_back(row.text(2) + ">" + row.text(3));
    }
    std::vector<std::vector<std::string>> ours;
    // Brought into the same shape as SQLite's entries. An empty `to` means that no target columns
    // were written; otherwise it must be as long as `from`.
    for (const auto& key : definition.foreignKeys) {
        ours.push_back({key.table, key.onUpdate, key.onDelete});
        for (std::size_t i = 0; i < key.from.size(); ++i)
            ours.back().push_back(key.from[i] + ">" + (key.to.empty() ? std::string("<null>") : key.to[i]));
    }
    d.expect(table + " foreign key count", ours.size(), theirs.size());
    for (std::size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i)
        d.expect(table + " foreign key " + std::to_string(i), ours[i], theirs[i]);

    // The indexes of CREATE INDEX that the reader reads.
    for (const Row& index : query(
             db,
             "SELECT name, sql FROM sqlite_schema WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL",
             {table})) {
        const auto parsed = dbclient::sqlite::parseIndexDefinition(index.text(1), definition);
        // An index the reader declines is no difference. What it does read has to be right.
        if (!parsed) continue;
        const auto listed = query(db, "SELECT \"unique\", partial FROM pragma_index_list(?1) WHERE name = ?2",
                                  {table, index.text(0)});
        const std::string at = table + " index " + index.text(0) + " ";
        // Reported and left here, because the checks below read the first row.
        if (listed.empty()) {
            d.expect(at + "listed", true, false);
            continue;
        }
        d.expect(at + "unique", parsed->unique, listed[0].text(0) == "1");
        d.expect(at + "partial", parsed->partial, listed[0].text(1) == "1");
        d.expect(at + "columns", parsed->columns, indexColumns(db, index.text(0)));
    }
    (void)sql;
}

// Finds a nested object, such as a table's ColumnList, by its exact name, letter case included.
// Gives null when the name is absent or its value is not an object.
std::shared_ptr<dbclient::MetadataObject> childNamed(const dbclient::MetadataObject& object,
                                                     const std::string& name) {
    for (int i = 0; i < object.AttributeCount(); ++i) {
        const auto attribute = object.Attribute(i);
        if (attribute->Name() != name) continue;
        const auto value = attribute->Value();
        if (const auto* nested = std::get_if<std::shared_ptr<dbclient::MetadataObject>>(&value))
            return *nested;
    }
    return nullptr;
}

// A missing attribute and one that holds NULL give different words, so a catalog that leaves an
// attribute out does not pass for one that says NULL. Truth values come as True and False, the
// spelling the expectations below use.
std::string valueText(const dbclient::MetadataObject& object, const std::string& name) {
    for (int i = 0; i < object.AttributeCount(); ++i) {
        const auto attribute = object.Attribute(i);
        if (attribute->Name() != name) continue;
        const auto value = attribute->Value();
        if (const auto* plain = std::get_if<dbclient::Value>(&value))
            return dbclient::isNull(*plain) ? "<null>" : dbclient::toText(*plain);
    }
    return "<missing>";
}

// What the catalog tells of each column, by either route, against the pragmas.
void compareCatalog(sqlite3* raw, const dbclient::sqlite::SqliteDatabase& db,
                    dbclient::sqlite::CatalogRoute route, Differences& d) {
    // A new catalog for each call, so one route cannot lean on what the other has read.
    const auto catalog = dbclient::Catalog::make();
    const char* routeName = route == dbclient::sqlite::CatalogRoute::text ? "text: " : "pragmas: ";
    for (const auto id : dbclient::sqlite::readSchemaObjects(db, *catalog, "main", {}, route)) {
        const std::string table(catalog->view(catalog->objectNameOf(id)));
        const auto object = catalog->object(id);
        // The objects read need not be tables, and only tables have columns to compare.
        if (object->TypeCode() != dbclient::type_code::kTable) continue;
        const auto list = childNamed(*object, "ColumnList");
        if (!list) {
            d.expect(routeName + table + " column list", false, true);
            continue;
        }
        const bool withoutRowid = valueText(*object, "WithoutRowid") == "True";
        // A rowid table has an index for its primary key unless the key is the rowid itself.
        const bool keyIndex =
            !query(raw, "SELECT 1 FROM pragma_index_list(?1) WHERE origin = 'pk'", {table}).empty();
        for (const SqliteColumn& c : sqliteColumns(raw, table)) {
            // The loop goes over SQLite's columns, so it finds a column the catalog lacks, not one
            // it has too many.
            if (c.hidden == 1) continue;
            const auto column = childNamed(*list, c.name);
            const std::string at = routeName + table + "." + c.name + " ";
            if (!column) {
                d.expect(at + "present", false, true);
                continue;
            }
            const bool rowidAlias = c.pk > 0 && !withoutRowid && !keyIndex;
            d.expect(at + "Collation", valueText(*column, "Collation"),
                     c.collation.empty() ? "<null>" : c.collation);
            // Not nullable in three cases: declared NOT NULL, the rowid under another name, or
            // part of the key of a WITHOUT ROWID table.
            d.expect(at + "IsNullable", valueText(*column, "IsNullable"),
                     std::string(c.notNull || rowidAlias || (withoutRowid && c.pk > 0) ? "False" : "True"));
            d.expect(at + "IsPrimaryKey", valueText(*column, "IsPrimaryKey"),
                     std::string(c.pk > 0 ? "True" : "False"));
            d.expect(at + "DataType", valueText(*column, "DataType"), c.type.empty() ? "<null>" : c.type);
            // The catalog is expected to give DEFAULT NULL, in any letter case, as no default at
            // all. Other defaults keep their SQL text, so 'x' keeps its quotes.
            const std::string dflt = c.defaultText.value_or("<null>");
            d.expect(at + "DefaultValue", valueText(*column, "DefaultValue"),
                     sqlite3_stricmp(dflt.c_str(), "NULL") == 0 ? std::string("<null>") : dflt);
        }
    }
}

}  // namespace

// Makes one to three tables with up to two indexes each. The order matters: t0 comes before the
// tables that refer to it, and each index follows its table.
std::vector<std::string> randomSchema(const Pick& pick) {
    std::vector<std::string> statements;
    const int tables = 1 + static_cast<int>(pick(3));
    for (int t = 0; t < tables; ++t) {
        statements.push_back(createTable(pick, t));
        const int indexes = static_cast<int>(pick(3));
        for (int i = 0; i < indexes; ++i) statements.push_back(createIndex(pick, t, i));
    }
    return statements;
}

// `path` should name a file that does not exist yet: tables already in it would be compared too
// and could make new statements fail. The file is left behind for the caller to remove.
std::vector<std::string> differencesFromSqlite(const std::vector<std::string>& statements,
                                               const std::string& path) {
    std::vector<std::string> out;
    Differences d(out);
    std::string accepted;
    {
        sqlite3* raw = nullptr;
        const int opened =
            sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        // Takes the handle before the result is checked, because SQLite usually gives one even
        // when opening fails, and it has to be closed all the same. The block closes this
        // connection before the file is opened again below.
        const Db db(raw, &sqlite3_close_v2);
        if (opened != SQLITE_OK) return {"cannot make " + path};
        // A refused statement is passed over, and so are indexes on a table that was refused. Only
        // accepted text is kept for the report.
        for (const std::string& sql : statements)
            if (sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
                accepted += sql + ";\n";
    }
    const auto database = std::dynamic_pointer_cast<dbclient::sqlite::SqliteDatabase>(
        dbclient::sqlite::open(path, dbclient::DatabaseKind::SqlitePath));
    // The handle belongs to `database`, which must live through the comparisons; it is not closed
    // here.
    sqlite3* raw = database->handle();
    for (const Row& table :
         query(raw, "SELECT name, sql FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite%'",
               {})) {
        // Tables whose text the reader declines are skipped here, but the catalog comparison below
        // still covers them.
        if (const auto definition = dbclient::sqlite::parseTableDefinition(table.text(1)))
            compareDefinition(raw, table.text(0), table.text(1), *definition, d);
    }
    try {
        compareCatalog(raw, *database, dbclient::sqlite::CatalogRoute::text, d);
        compareCatalog(raw, *database, dbclient::sqlite::CatalogRoute::pragmas, d);
    } catch (const Failure& failure) {
        out.push_back("the catalog failed: " + failure.message);
    }
    // Added only when there is something to explain, since callers take an empty list for
    // agreement. The accepted statements are enough to build the schema again by hand.
    if (!out.empty()) out.push_back("in the schema:\n" + accepted);
    return out;
}

}  // namespace kvfuzz
