// The catalog read from the CREATE texts against the same read through SQLite's own pragmas, over
// real files: every attribute of every object must agree, and the texts the reader claims to know
// must be the ones it really reads (else the comparison would only compare the pragmas with
// themselves).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "bench/metadata/wide_sqlite.h"
#include "dbclient/catalog.h"
#include "dbclient/sqlite/sqlite_catalog.h"
#include "dbclient/sqlite/sqlite_connect.h"
#include "dbclient/sqlite/sqlite_database.h"
#include "dbclient/sqlite/sqlite_statement.h"
#include "dbclient/sqlite/sqlite_table_definition.h"
#include "tests/support/hostile_sqlite_schema.h"
#include "tests/support/temp_sqlite.h"

namespace {

using dbclient::Catalog;
using dbclient::MetadataObject;
using dbclient::sqlite::CatalogRoute;
using dbclient::sqlite::SqliteDatabase;

// Column definitions, keys, defaults and indexes in the many ways SQLite accepts them.
constexpr const char* kForms = R"sql(
CREATE TABLE defaults (a integer, b int primary key, c Text, d varchar( 10 ) not null, e decimal(7, 2),
  h unsigned big int, i integer generated always as (a + 1), j as (a * 2) stored, k default (  1 + 2  ),
  l default -1, m default - 2, n default +3, o default 'x''y', p default x'ab', q default current_timestamp,
  r default true, s default null, u default abc, v default 1.5e-3, w default .5, x default 0x1F,
  y default "dq", z default (('a') || 'b'), aa INT DEFAULT(-5)NOT NULL, ab TEXT /* c */ DEFAULT 'p, q)');
CREATE TABLE pair (a, b, primary key(b, a));
CREATE TABLE keyed (x integer primary key, y unique, z, w text unique not null, unique(z collate nocase));
CREATE INDEX k1 ON keyed(z);
CREATE UNIQUE INDEX k2 ON keyed(x, lower(y)) WHERE z > 0;
CREATE INDEX k3 ON KEYED(X);
CREATE INDEX IF NOT EXISTS main.k4 ON keyed (y ASC, z COLLATE nocase DESC, x * 2);
CREATE TABLE refs (a integer primary key, b references keyed, c, d,
  foreign key (c, d) references pair(b, a) on delete cascade on update set null,
  foreign key (C) references "keyed" match full deferrable initially deferred);
CREATE TABLE textkey (a text primary key, b unique, c integer, key2 int, unique(b, c), unique(c, b));
CREATE TABLE intkey (x INTEGER, primary key(x));
CREATE TABLE intkey2 (x INTEGER primary key asc on conflict replace);
CREATE TABLE checks (x int primary key, y int not null on conflict ignore constraint c1 unique on conflict
  replace check(y > 0) collate "rtrim", z NULL CHECK (z IS NOT 'a,b'));
CREATE TABLE strictly (id INTEGER PRIMARY KEY AUTOINCREMENT, v TEXT NOT NULL DEFAULT '' COLLATE NOCASE,
  n INT CONSTRAINT pos CHECK (n > 0) NULL,
  r INTEGER REFERENCES strictly ON DELETE SET DEFAULT ON UPDATE RESTRICT NOT DEFERRABLE) STRICT;
CREATE TABLE IF NOT EXISTS "w 6" ([a b] INT, `c` TEXT, 'd' REAL, PRIMARY KEY ("a b", c) ON CONFLICT ABORT,
  UNIQUE (d) CHECK (d <> 0) FOREIGN KEY ("a b") REFERENCES strictly (id) ON INSERT CASCADE);
CREATE TABLE typed (a INT ASC, b DOUBLE PRECISION, c NATIVE CHARACTER (70), d VARCHAR /* c */ (10),
  e numeric(+5, -2), f BLOB, g any);
CREATE TABLE gen (a INT, b INT GENERATED ALWAYS AS (a COLLATE NOCASE) STORED COLLATE NOCASE,
  c GENERATED ALWAYS AS (a) VIRTUAL);
CREATE TABLE ctas AS SELECT a, b + 1 AS bb, 'x' AS s FROM pair;
CREATE TABLE grown (a INTEGER PRIMARY KEY);
ALTER TABLE grown ADD COLUMN b TEXT DEFAULT 'z' REFERENCES pair;
ALTER TABLE grown RENAME TO "grown up";
CREATE TABLE "to rename" (a INT REFERENCES pair (b));
ALTER TABLE pair RENAME COLUMN b TO "b b";
CREATE TABLE spelled (key INT NoT NuLL Default 7 -- a comment, with a comma (
  , action TEXT Primary Key, match INT UNIQUE ON CONFLICT IGNORE, "Ünï" TEXT DEFAULT 'ü', b BLOB DEFAULT X'00ff',
  n DEFAULT -0.5e+2, m DEFAULT 1E5);
CREATE INDEX "spelled by" ON Spelled ("Ünï", MATCH);
CREATE TABLE signed (a DEFAULT -'x');
CREATE TABLE descpk (x integer primary key desc, y);
CREATE TABLE descpk2 (x INTEGER, y, primary key(x desc));
CREATE TABLE twice (a int, b int, primary key(a, b), unique(a, b));
CREATE TABLE quotedtype (a "Int", b 'text');
CREATE TABLE norowid (k TEXT PRIMARY KEY, v) WITHOUT ROWID;
CREATE TABLE strexpr (a, b);
CREATE INDEX s1 ON strexpr('a');
CREATE VIEW pairs AS SELECT * FROM pair;
CREATE VIRTUAL TABLE docs USING fts5(body);
CREATE TRIGGER tr INSTEAD OF DELETE ON pairs BEGIN SELECT 1; END;
CREATE VIEW vplain AS SELECT a, "b b" FROM pair;
CREATE VIEW vrenamed AS SELECT x AS "The X", y AS why, Z FROM Keyed WHERE x > 0 ORDER BY y LIMIT 3;
CREATE VIEW vqualified AS SELECT k.x, K.W AS w FROM keyed AS k;
CREATE VIEW vtyped AS SELECT a, b, c, d, e, f, g FROM typed;
CREATE VIEW IF NOT EXISTS main.vgen AS SELECT [a], `b`, "c" FROM gen;
CREATE VIEW vstrict AS SELECT id, v, n, r FROM strictly;
CREATE VIEW vspelled AS SELECT "Ünï", B, n AS "x:1" FROM SPELLED;
CREATE VIEW vquoted AS SELECT a FROM "pair" "p";
CREATE VIEW vexpr AS SELECT a + 1 FROM pair;
CREATE VIEW vdup AS SELECT a, a FROM pair;
CREATE VIEW vdupcase AS SELECT x AS n, y AS N FROM keyed;
CREATE VIEW vrowid AS SELECT rowid, a FROM pair;
CREATE VIEW vjoin AS SELECT a FROM pair, keyed;
CREATE VIEW vunion AS SELECT a FROM pair UNION SELECT x FROM keyed;
CREATE VIEW vcols (p, q) AS SELECT a, "b b" FROM pair;
CREATE VIEW vview AS SELECT a FROM vplain;
CREATE VIEW vvirtual AS SELECT body FROM docs;
CREATE VIEW vkeyword AS SELECT current_time FROM pair;
CREATE VIEW vstring AS SELECT 'a' FROM pair;
CREATE VIEW vwith AS WITH w AS (SELECT a FROM pair) SELECT a FROM w;
CREATE VIEW vdistinct AS SELECT DISTINCT a FROM pair;
CREATE VIEW vgroup AS SELECT a FROM pair GROUP BY a;
CREATE VIEW vwordalias AS SELECT p.a FROM pair p;
CREATE VIEW vimplicit AS SELECT a x FROM pair;
CREATE VIEW vunread AS SELECT x FROM descpk;
CREATE VIEW vsub AS SELECT a FROM pair WHERE a IN (SELECT x FROM keyed UNION SELECT 1);
)sql";

// What the reader must follow itself, and what it must leave to SQLite.
const std::set<std::string> kReadFromText = {
    "defaults", "pair",  "keyed", "refs", "textkey",  "intkey",    "intkey2", "strictly",
    "w 6",      "typed", "gen",   "ctas", "grown up", "to rename", "strexpr", "spelled"};
// Together with kReadFromText this must name each table kForms creates exactly once, under its
// final name: the table created as grown is listed as "grown up". A table added to kForms needs an
// entry in one of the two sets, or FormsAgreeWithThePragmas fails.
const std::set<std::string> kLeftToSqlite = {"descpk",  "descpk2", "twice", "quotedtype",
                                             "norowid", "checks",  "docs",  "signed"};

// The views whose columns the reader tells from their texts and their tables'; the rest are SQLite's.
const std::set<std::string> kViewsReadFromText = {"vplain", "vrenamed", "vqualified", "vtyped",
                                                  "vgen",   "vstrict",  "vspelled",   "vquoted"};

// The cast gives null when open returns another kind of connection. The tests dereference the
// result unchecked, so they rely on SqlitePath yielding a SqliteDatabase.
std::shared_ptr<SqliteDatabase> openPath(const std::string& path) {
    return std::dynamic_pointer_cast<SqliteDatabase>(
        dbclient::sqlite::open(path, dbclient::DatabaseKind::SqlitePath));
}

// Flattens an object to text so that two reads can be compared as strings and a mismatch prints
// readably. It writes the type code, then one "name: value" entry per attribute in index order,
// and calls itself for a nested object with two more spaces of indent. Order counts: the same
// attributes in another order give a different text.
void dump(const MetadataObject& object, const std::string& indent, std::string& out) {
    out += indent + "type " + std::to_string(object.TypeCode()) + "\n";
    for (int i = 0; i < object.AttributeCount(); ++i) {
        const auto attribute = object.Attribute(i);
        out += indent + attribute->Name() + ": ";
        const auto value = attribute->Value();
        // An attribute holds either a nested object or a plain Value. The pointer form of get_if
        // tells which without throwing, which leaves the plain Value for std::get below.
        if (const auto* nested = std::get_if<std::shared_ptr<MetadataObject>>(&value)) {
            out += "\n";
            dump(**nested, indent + "  ", out);
        } else {
            const auto& plain = std::get<dbclient::Value>(value);
            // The variant index goes in front of the text, so two values of different types that
            // print alike, such as a number 1 and a text "1", still compare as different.
            out += std::to_string(plain.index()) + " " + dbclient::toText(plain) + "\n";
        }
    }
}

// Each object's every attribute, by the object's name.
std::vector<std::pair<std::string, std::string>> readAll(const SqliteDatabase& db, const std::string& schema,
                                                         CatalogRoute route) {
    // The catalog lives only as long as this call, and the ids are looked up in it. Names and
    // dumps are therefore copied into strings before it goes.
    const auto catalog = Catalog::make();
    std::vector<std::pair<std::string, std::string>> objects;
    for (const Catalog::ObjectId id : dbclient::sqlite::readSchemaObjects(db, *catalog, schema, {}, route)) {
        std::string text;
        dump(*catalog->object(id), "", text);
        objects.emplace_back(std::string(catalog->view(catalog->objectNameOf(id))), text);
    }
    return objects;
}

// Compares the two routes by position, so they must agree on the order of the objects as well as
// on their contents. The ASSERT macros return from this helper only; the calling test goes on
// after a failure here.
void expectRoutesAgree(const SqliteDatabase& db, const std::string& schema) {
    const auto fromText = readAll(db, schema, CatalogRoute::text);
    const auto fromPragmas = readAll(db, schema, CatalogRoute::pragmas);
    // Must stop on a mismatch, since the loop below indexes both lists by the length of the first.
    ASSERT_EQ(fromText.size(), fromPragmas.size());
    // Two empty lists would agree without proving anything.
    ASSERT_FALSE(fromText.empty());
    for (std::size_t i = 0; i < fromText.size(); ++i) {
        EXPECT_EQ(fromText[i].first, fromPragmas[i].first);
        EXPECT_EQ(fromText[i].second, fromPragmas[i].second) << schema << "." << fromText[i].first;
    }
}

// Gives name and CREATE text for the tables of main, as SQLite stores them. Virtual tables have
// type 'table' too, and so do the shadow tables behind them, so callers may get more rows than
// they created.
std::vector<std::pair<std::string, std::string>> tableTexts(const SqliteDatabase& db) {
    std::vector<std::pair<std::string, std::string>> tables;
    dbclient::sqlite::Statement statement(db,
                                          "SELECT name, sql FROM main.sqlite_schema WHERE type = 'table'");
    while (statement.step()) tables.emplace_back(statement.columnText(0), statement.columnText(1));
    return tables;
}

// Runs in three stages over one file: the two routes must agree on everything, then the parsers
// are called directly on the stored texts of tables, indexes and views to pin down which of them
// are understood. The second part is needed because agreement alone does not show which route did
// the work.
TEST(SqliteCatalogText, FormsAgreeWithThePragmas) {
    const testsupport::TempSqlite file(kForms);
    const auto db = openPath(file.path());
    expectRoutesAgree(*db, "main");
    std::set<std::string> seen;
    for (const auto& [name, sql] : tableTexts(*db)) {
        // Skips tables the script does not create by name: sqlite_sequence, which AUTOINCREMENT in
        // strictly brings in, and the docs_ shadow tables that fts5 keeps. The virtual table docs
        // has no underscore after its name, so it stays and is checked.
        if (name.rfind("sqlite_", 0) == 0 || name.rfind("docs_", 0) == 0) continue;
        seen.insert(name);
        const bool read = dbclient::sqlite::parseTableDefinition(sql).has_value();
        // The counts add up to 1 only when the name is in exactly one set; 0 means it is in
        // neither and 2 that it is in both.
        EXPECT_TRUE(kReadFromText.count(name) + kLeftToSqlite.count(name) == 1) << "unlisted: " << name;
        EXPECT_EQ(read, kReadFromText.count(name) == 1) << sql;
    }
    // Catches the opposite slip, a listed name that no table has. With the check above, equal
    // sizes mean the two sets and the schema hold the same names.
    EXPECT_EQ(seen.size(), kReadFromText.size() + kLeftToSqlite.size());
    // The indexes of the tables read from their texts are read from theirs, but for one.
    dbclient::sqlite::Statement indexes(
        *db,
        "SELECT i.name, i.sql, t.sql FROM sqlite_schema AS i JOIN sqlite_schema AS t ON t.name = i.tbl_name"
        " WHERE i.type = 'index' AND i.sql IS NOT NULL AND t.type = 'table'");
    // Counts the indexes really parsed, because a loop that skipped all its rows would otherwise
    // pass.
    int read = 0;
    while (indexes.step()) {
        // An index text is parsed against its table's definition, so an index whose table is left
        // to SQLite cannot be tried and is skipped.
        const auto table = dbclient::sqlite::parseTableDefinition(indexes.columnText(2));
        if (!table) continue;
        const bool parsed = dbclient::sqlite::parseIndexDefinition(indexes.columnText(1), *table).has_value();
        // s1 indexes strexpr('a'), a single-quoted string where a column name would stand, and the
        // parser must refuse it.
        EXPECT_EQ(parsed, indexes.columnText(0) != "s1") << indexes.columnText(1);
        read += parsed ? 1 : 0;
    }
    // These are k1 to k4 on keyed and "spelled by" on spelled.
    EXPECT_EQ(read, 5);

    // The views: those the reader reads must be the ones it should; the pragmas agreed above.
    std::set<std::string> viewsRead;
    std::vector<std::tuple<std::string, std::string>> viewTexts;
    dbclient::sqlite::Statement allViews(*db, "SELECT name, sql FROM sqlite_schema WHERE type = 'view'");
    while (allViews.step()) viewTexts.emplace_back(allViews.columnText(0), allViews.columnText(1));
    for (const auto& [name, sql] : viewTexts) {
        // A view counts as read only if it passes each step: its SELECT parses, the source is
        // found as a table, that table's own text parses, and viewColumns matches the two. A
        // failure at one of them leaves the view out of viewsRead.
        const auto select = dbclient::sqlite::parseViewSelect(sql);
        if (!select) continue;
        // NOCASE is needed because a view may spell its table differently: vrenamed selects from
        // Keyed and vspelled from SPELLED. The type filter keeps out a source that is itself a
        // view, such as vplain.
        dbclient::sqlite::Statement table(
            *db, "SELECT sql FROM sqlite_schema WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
        table.bindText(1, select->table);
        if (!table.step()) continue;
        const auto definition = dbclient::sqlite::parseTableDefinition(table.columnText(0));
        // The table's definition matters as much as the view's text: vunread is a plain SELECT x,
        // but it reads from descpk, which is left to SQLite, so the view must be too.
        if (definition && dbclient::sqlite::viewColumns(*select, *definition)) viewsRead.insert(name);
    }
    // Comparing whole sets fails both when an expected view is no longer read and when a view
    // meant for SQLite starts to be.
    EXPECT_EQ(viewsRead, kViewsReadFromText);
}

TEST(SqliteCatalogText, DemoHostileAndWideSchemasAgreeWithThePragmas) {
    // Opened by bare name instead of by path, so this test needs a demo database that open can
    // find under that name.
    const auto demo = std::dynamic_pointer_cast<SqliteDatabase>(
        dbclient::sqlite::open("kolva", dbclient::DatabaseKind::SqliteBareName));
    expectRoutesAgree(*demo, "main");

    const testsupport::TempSqlite hostile(testsupport::kHostileSqliteSchema);
    const auto db = openPath(hostile.path());
    expectRoutesAgree(*db, "main");
    // Temporary objects belong to the connection that made them, so they are created through the
    // same db that is then read. Their names hold a space, which makes both routes quote or
    // compare them correctly.
    db->execute("CREATE TEMP TABLE \"t e\" (a INTEGER PRIMARY KEY, b TEXT UNIQUE COLLATE NOCASE)");
    db->execute("CREATE INDEX temp.\"t i\" ON \"t e\" (b, a)");
    expectRoutesAgree(*db, "temp");

    // Declared before wideDb, so the connection is released before the folder is removed at the
    // end of the test.
    const QTemporaryDir folder;
    const std::string wide = folder.filePath("wide.db").toStdString();
    ASSERT_TRUE(bench::makeWideSqlite(wide, 60, 5));
    const auto wideDb = openPath(wide);
    expectRoutesAgree(*wideDb, "main");
    // Here no table may be left to SQLite, and no name is filtered out, so each table text in the
    // wide file has to parse.
    for (const auto& [name, sql] : tableTexts(*wideDb))
        EXPECT_TRUE(dbclient::sqlite::parseTableDefinition(sql).has_value()) << sql;
}

// The list read in `parts` parts at once, object by object as readAll gives them.
std::vector<std::pair<std::string, std::string>> readInParts(const SqliteDatabase& db,
                                                             const std::string& schema, std::size_t parts) {
    // Returns the same name and dump pairs as readAll, so the results can be compared directly.
    // The checks in here are EXPECT because the ASSERT macros need a function that returns void; a
    // failed one is reported and the read goes on.
    const auto read = dbclient::sqlite::readSchemaObjectList(db, schema, parts);
    EXPECT_EQ(read.list->TypeCode(), dbclient::type_code::kObjectList);
    EXPECT_EQ(read.list->schemaName(), schema);
    EXPECT_EQ(static_cast<std::size_t>(read.list->AttributeCount()), read.count);
    std::vector<std::pair<std::string, std::string>> objects;
    for (int i = 0; i < read.list->AttributeCount(); ++i) {
        const auto attribute = read.list->Attribute(i);
        // std::get throws if the entry is not an object, so a plain value in the list ends the
        // test with an exception.
        const auto object = std::get<std::shared_ptr<MetadataObject>>(attribute->Value());
        // What the walk reads in place is what Attribute gives.
        dbclient::AttributeInPlace inPlace;
        EXPECT_TRUE(read.list->attributeInPlace(i, inPlace));
        EXPECT_EQ(inPlace.name, attribute->Name());
        EXPECT_TRUE(inPlace.isObject);
        EXPECT_EQ(inPlace.object->objectName(), object->objectName());
        std::string text;
        dump(*object, "", text);
        // The name comes from the list's attribute, while readAll takes it from the catalog.
        // Comparing the two also shows that the list labels its entries with the objects' names.
        objects.emplace_back(attribute->Name(), text);
    }
    return objects;
}

// Splitting the read must not show in the result: for each file the list has to match the
// undivided text route in number, order and content, whatever the number of parts.
TEST(SqliteCatalogText, ReadInPartsAtOnceTheObjectsAreTheSame) {
    const testsupport::TempSqlite forms(kForms);
    const testsupport::TempSqlite hostile(testsupport::kHostileSqliteSchema);
    const QTemporaryDir folder;
    const std::string wide = folder.filePath("wide.db").toStdString();
    ASSERT_TRUE(bench::makeWideSqlite(wide, 60, 5));
    // The forms include tables left to SQLite, whose collations it is asked for before the parts run.
    for (const std::string& path : {forms.path(), hostile.path(), wide}) {
        const auto db = openPath(path);
        // Read once per file and used as the reference for all the part counts below.
        const auto whole = readAll(*db, "main", CatalogRoute::text);
        ASSERT_FALSE(whole.empty());
        // The counts cover one part, a few, and more than a few; 0 is passed as well and must give
        // the same list.
        for (const std::size_t parts : {1, 2, 3, 8, 0}) {
            const auto inParts = readInParts(*db, "main", parts);
            // The loop below indexes inParts by the length of whole, so a shorter list has to stop
            // the test here.
            ASSERT_EQ(inParts.size(), whole.size()) << path << " in " << parts;
            for (std::size_t i = 0; i < whole.size(); ++i) {
                EXPECT_EQ(inParts[i].first, whole[i].first);
                EXPECT_EQ(inParts[i].second, whole[i].second)
                    << path << " in " << parts << ": " << whole[i].first;
            }
        }
    }
    // An empty schema gives an empty list in any number of parts.
    const testsupport::TempSqlite emptyFile("CREATE TABLE gone (a); DROP TABLE gone;");
    // The only table was dropped again, so main has no objects and four parts have nothing to
    // share out. The list itself must still exist, since AttributeCount is called on it.
    const auto empty = openPath(emptyFile.path());
    for (const std::size_t parts : {1, 4}) {
        const auto read = dbclient::sqlite::readSchemaObjectList(*empty, "main", parts);
        EXPECT_EQ(read.count, 0u);
        EXPECT_EQ(read.list->AttributeCount(), 0);
    }
}

// An index text is read against a table with the columns Id and "Na me". The result must carry the
// table's spelling and not the index's, so (id, [na me] DESC) gives Id and Na me, while an
// expression becomes the fixed word <expression>.
TEST(SqliteCatalogText, IndexTextsNameTheTablesColumns) {
    const auto table =
        dbclient::sqlite::parseTableDefinition("CREATE TABLE t (Id INTEGER PRIMARY KEY, \"Na me\")");
    ASSERT_TRUE(table);
    struct Case {
        const char* sql;
        // When read is false the text must be refused, and the other expected values of that row
        // are not looked at.
        bool read, unique, partial;
        std::vector<std::string> columns;
    };
    // The refused rows are an unknown column, a column name in single quotes, a column in its own
    // parentheses, and a word after the closing parenthesis.
    for (const Case& c : std::vector<Case>{
             {"CREATE INDEX i ON t (id, [na me] DESC)", true, false, false, {"Id", "Na me"}},
             {"CREATE UNIQUE INDEX \"i\"\"x\" ON \"t\" (lower(\"na me\") COLLATE nocase, id + 1)",
              true,
              true,
              false,
              {"<expression>", "<expression>"}},
             {"CREATE INDEX i ON t (id) WHERE \"na me\" IS NOT NULL", true, false, true, {"Id"}},
             {"CREATE INDEX i ON t (nosuch)", false, false, false, {}},
             {"CREATE INDEX i ON t ('id')", false, false, false, {}},
             {"CREATE INDEX i ON t ((id))", false, false, false, {}},
             {"CREATE INDEX i ON t (id) extra", false, false, false, {}},
         }) {
        const auto index = dbclient::sqlite::parseIndexDefinition(c.sql, *table);
        EXPECT_EQ(index.has_value(), c.read) << c.sql;
        // The check above has already reported a disagreement; this keeps the lines below from
        // dereferencing an empty optional or testing a row that expects none.
        if (!index || !c.read) continue;
        EXPECT_EQ(index->unique, c.unique) << c.sql;
        EXPECT_EQ(index->partial, c.partial) << c.sql;
        // Compared in order, since the position of a column in an index matters.
        EXPECT_EQ(index->columns, c.columns) << c.sql;
    }
}

}  // namespace
