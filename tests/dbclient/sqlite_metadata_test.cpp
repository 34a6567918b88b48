// GetMetadata over real SQLite files: what each kind of object holds, and how names resolve.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QTemporaryDir>
#include <functional>

#include "dbclient/sqlite/sqlite_catalog.h"
#include "dbclient/sqlite/sqlite_connect.h"
#include "dbclient/sqlite/sqlite_database.h"
#include "dbclient/sqlite/sqlite_metadata.h"
#include "dbclient/sqlite/sqlite_statement.h"
#include "dbclient/sqlite/sqlite_table_sql.h"
#include "failure/failure.h"
#include "tests/support/temp_sqlite.h"

namespace {

using dbclient::AttributeValue;
using dbclient::DatabaseKind;
using dbclient::MetadataObject;
using dbclient::Null;
using dbclient::Value;
using dbclient::sqlite::SqliteDatabase;
using testing::HasSubstr;
using testing::StartsWith;
namespace tc = dbclient::type_code;

// The cast gives tests the SQLite class that Statement and the raw handle() calls work with. It
// yields null if open returned another class.
std::shared_ptr<SqliteDatabase> openPath(const std::string& path) {
    return std::dynamic_pointer_cast<SqliteDatabase>(dbclient::sqlite::open(path, DatabaseKind::SqlitePath));
}

// Opens by bare name instead of by path; SchemaListsTablesAndViewsByName expects that same name to
// stand for the schema main.
std::shared_ptr<SqliteDatabase> openDemo() {
    return std::dynamic_pointer_cast<SqliteDatabase>(
        dbclient::sqlite::open("kolva", DatabaseKind::SqliteBareName));
}

// Keeps the object's own order, so comparing the result with a list checks order as well as
// content.
std::vector<std::string> names(const MetadataObject& object) {
    std::vector<std::string> result;
    for (int i = 0; i < object.AttributeCount(); ++i) result.push_back(object.Attribute(i)->Name());
    return result;
}

AttributeValue attribute(const MetadataObject& object, const std::string& name) {
    for (int i = 0; i < object.AttributeCount(); ++i) {
        const auto a = object.Attribute(i);
        if (a->Name() == name) return a->Value();
    }
    ADD_FAILURE() << "no attribute " << name;
    // The test goes on after the recorded failure. Index 0 is the plain-value alternative, so
    // value() turns a missing attribute into Null without a second failure, while child() adds
    // one.
    return AttributeValue(std::in_place_index<0>, Null{});
}

Value value(const MetadataObject& object, const std::string& name) {
    const auto v = attribute(object, name);
    if (const auto* plain = std::get_if<Value>(&v)) return *plain;
    ADD_FAILURE() << name << " is an object";
    // A Null returned here may equal an expected Null, but the recorded failure still fails the
    // test.
    return Null{};
}

std::shared_ptr<MetadataObject> child(const MetadataObject& object, const std::string& name) {
    const auto v = attribute(object, name);
    if (const auto* nested = std::get_if<std::shared_ptr<MetadataObject>>(&v)) return *nested;
    ADD_FAILURE() << name << " is no object";
    // Null comes back for a missing attribute as well as for a plain value. ASSERT_TRUE on the
    // result stops a test before it dereferences that.
    return nullptr;
}

// Goes the whole way from the table through its ColumnList to the column, so a call also tests
// that the table's name resolves.
std::shared_ptr<MetadataObject> column(SqliteDatabase& db, const std::string& table,
                                       const std::string& name) {
    return child(*child(*db.GetMetadata(table), "ColumnList"), name);
}

Value text(const char* s) {
    // Converts to std::string first: a bare pointer can convert to bool, which Value also holds.
    return std::string(s);
}
// Variants are equal only if they hold the same alternative, so expected counts must be 64-bit
// integers like the ones the metadata returns.
Value integer(std::int64_t i) {
    return i;
}

// The demo database is made once per test program in the test main's data folder.
class DemoMetadata : public testing::Test {
  protected:
    // GoogleTest builds a new fixture object for each test, so sessions are separate, but the file
    // behind them is shared. Tests here must therefore leave the data unchanged.
    std::shared_ptr<SqliteDatabase> db = openDemo();
};

TEST_F(DemoMetadata, SchemaListsTablesAndViewsByName) {
    // The schema answers to its own name and to the database's, in either case, and reports itself
    // as "main" for all four spellings.
    for (const char* name : {"main", "kolva", "MAIN", "Kolva"}) {
        const auto schema = db->GetMetadata(name);
        EXPECT_EQ(schema->TypeCode(), tc::kSchema) << name;
        EXPECT_EQ(schema->schemaName(), "main") << name;
    }
    const auto schema = db->GetMetadata("main");
    EXPECT_EQ(names(*schema),
              (std::vector<std::string>{"SchemaName", "FileName", "ObjectCount", "ObjectList"}));
    // The expected order is by byte value, upper case before lower, so "Project Assignments" comes
    // before "audit_log".
    const auto list = child(*schema, "ObjectList");
    EXPECT_EQ(list->TypeCode(), tc::kObjectList);
    // Internal sqlite_ tables stay out; AUTOINCREMENT's counter shows inside its table instead.
    EXPECT_EQ(names(*list), (std::vector<std::string>{"Dept Payroll", "Project Assignments", "audit_log",
                                                      "dept", "emp", "emp_dept", "salgrade"}));
    EXPECT_EQ(value(*schema, "ObjectCount"), integer(7));
    // An entry's key in the list must be the name the object gives for itself, so a name taken
    // from the list can be looked up again.
    for (int i = 0; i < list->AttributeCount(); ++i) {
        const auto object = std::get<std::shared_ptr<MetadataObject>>(list->Attribute(i)->Value());
        EXPECT_EQ(object->objectName(), list->Attribute(i)->Name());
        EXPECT_EQ(object->schemaName(), "main");
    }
}

TEST_F(DemoMetadata, TableHoldsColumnsKeysAndIndexes) {
    const auto emp = db->GetMetadata("emp");
    ASSERT_EQ(emp->TypeCode(), tc::kTable);
    // These are the 14 attributes of a table without AUTOINCREMENT; audit_log in
    // KindsOfTableAndView also has a Sequence.
    EXPECT_EQ(names(*emp), (std::vector<std::string>{"ObjectName", "SchemaName", "ColumnCount", "ColumnList",
                                                     "PrimaryKey", "IsTemporary", "WithoutRowid", "Strict",
                                                     "AutoIncrement", "IndexCount", "Indexes",
                                                     "ForeignKeyCount", "ForeignKeys", "Definition"}));
    EXPECT_EQ(value(*emp, "ObjectName"), text("emp"));
    EXPECT_EQ(value(*emp, "SchemaName"), text("main"));
    EXPECT_EQ(value(*emp, "ColumnCount"), integer(9));
    EXPECT_EQ(value(*emp, "PrimaryKey"), text("empno"));
    EXPECT_EQ(value(*emp, "IsTemporary"), Value(false));
    EXPECT_EQ(value(*emp, "WithoutRowid"), Value(false));
    EXPECT_EQ(value(*emp, "AutoIncrement"), Value(false));
    EXPECT_EQ(value(*emp, "IndexCount"), integer(3));
    // Substrings leave the order and separators of the entries open. A partial index is marked as
    // such, here after its column list.
    const std::string indexes = std::get<std::string>(value(*emp, "Indexes"));
    EXPECT_THAT(indexes, HasSubstr("emp_deptno_idx (deptno)"));
    EXPECT_THAT(indexes, HasSubstr("emp_ename_idx (ename, job)"));
    EXPECT_THAT(indexes, HasSubstr("emp_email_idx UNIQUE (email) partial"));
    const std::string keys = std::get<std::string>(value(*emp, "ForeignKeys"));
    EXPECT_THAT(keys, HasSubstr("(deptno) REFERENCES dept (deptno) ON DELETE RESTRICT"));
    // A key that refers back to its own table is listed like any other.
    EXPECT_THAT(keys, HasSubstr("(mgr) REFERENCES emp (empno)"));
    EXPECT_THAT(std::get<std::string>(value(*emp, "Definition")), StartsWith("CREATE TABLE emp"));

    const auto columns = child(*emp, "ColumnList");
    EXPECT_EQ(columns->TypeCode(), tc::kColumnList);
    EXPECT_EQ(names(*columns), (std::vector<std::string>{"empno", "ename", "job", "mgr", "hiredate", "sal",
                                                         "comm", "deptno", "email"}));
    // An attribute without a value keeps its place: DataSize is listed for sal although
    // ColumnsAreDescribedAsDeclared expects it to be Null.
    EXPECT_EQ(names(*child(*columns, "sal")),
              (std::vector<std::string>{"Name", "Position", "DataType", "DataSize", "Precision", "Scale",
                                        "IsNullable", "DefaultValue", "IsPrimaryKey", "Collation"}));
}

TEST_F(DemoMetadata, ColumnsAreDescribedAsDeclared) {
    struct Case {
        const char* table;
        const char* column;
        const char* attribute;
        Value expected;
    };
    // VARCHAR(30) gives DataSize 30 and a Null Precision, while sal has Precision 7, Scale 2 and a
    // Null DataSize. Defaults are SQL text, so 'CLERK' keeps its quotes and stays distinct from an
    // expression such as CURRENT_DATE. A view's column takes over the declared type but has no
    // collation.
    const std::vector<Case> cases = {
        {"emp", "empno", "Position", integer(1)},
        {"emp", "email", "Position", integer(9)},
        {"emp", "empno", "DataType", text("INTEGER")},
        {"emp", "empno", "IsPrimaryKey", true},
        // INTEGER PRIMARY KEY is the rowid and can never hold NULL.
        {"emp", "empno", "IsNullable", false},
        {"emp", "ename", "DataType", text("VARCHAR(30)")},
        {"emp", "ename", "DataSize", integer(30)},
        {"emp", "ename", "Precision", Null{}},
        {"emp", "ename", "IsNullable", false},
        {"emp", "ename", "Collation", text("NOCASE")},
        {"emp", "job", "DefaultValue", text("'CLERK'")},
        {"emp", "job", "Collation", text("BINARY")},
        {"emp", "hiredate", "DefaultValue", text("CURRENT_DATE")},
        {"emp", "sal", "Precision", integer(7)},
        {"emp", "sal", "Scale", integer(2)},
        {"emp", "sal", "DataSize", Null{}},
        {"emp", "comm", "IsNullable", true},
        {"emp", "comm", "DefaultValue", Null{}},
        {"emp", "email", "IsPrimaryKey", false},
        // DEFAULT NULL is no value, not the text NULL.
        {"Project Assignments", "role", "DefaultValue", Null{}},
        {"Project Assignments", "hours", "DefaultValue", text("0.0")},
        {"Project Assignments", "Project", "IsPrimaryKey", true},
        {"Project Assignments", "Project", "IsNullable", false},
        {"Project Assignments", "started", "DataSize", Null{}},
        // Every key column of a WITHOUT ROWID table is NOT NULL by rule.
        {"salgrade", "grade", "IsNullable", false},
        {"emp_dept", "dname", "DataType", text("VARCHAR(14)")},
        {"emp_dept", "dname", "Collation", Null{}},
    };
    for (const Case& c : cases) {
        const auto col = column(*db, c.table, c.column);
        // Stops the test at a column that was not found, before the checks below dereference it.
        ASSERT_TRUE(col);
        EXPECT_EQ(col->TypeCode(), tc::kColumn);
        // The actual value is read again as text so that the message shows it in readable form.
        EXPECT_EQ(value(*col, c.attribute), c.expected)
            << c.table << "." << c.column << " " << c.attribute << " is "
            << dbclient::toText(value(*col, c.attribute));
    }
}

TEST_F(DemoMetadata, KindsOfTableAndView) {
    const auto salgrade = db->GetMetadata("salgrade");
    EXPECT_EQ(value(*salgrade, "WithoutRowid"), Value(true));
    EXPECT_EQ(value(*salgrade, "PrimaryKey"), text("grade"));

    const auto assignments = db->GetMetadata("Project Assignments");
    // A key of several columns is one text, its names joined by a comma and a space.
    EXPECT_EQ(value(*assignments, "PrimaryKey"), text("empno, Project"));
    EXPECT_EQ(assignments->objectName(), "Project Assignments");

    const auto log = db->GetMetadata("audit_log");
    EXPECT_EQ(value(*log, "AutoIncrement"), Value(true));
    // SQLite keeps this counter in its internal table sqlite_sequence, which the object list
    // leaves out. The sequence bears its table's name, and LastValue is the highest rowid handed
    // out so far.
    const auto sequence = child(*log, "Sequence");
    ASSERT_TRUE(sequence);
    EXPECT_EQ(sequence->TypeCode(), tc::kSequence);
    EXPECT_EQ(value(*sequence, "LastValue"), integer(4));
    EXPECT_EQ(value(*sequence, "ObjectName"), text("audit_log"));

    const auto view = db->GetMetadata("emp_dept");
    ASSERT_EQ(view->TypeCode(), tc::kView);
    EXPECT_EQ(names(*view), (std::vector<std::string>{"ObjectName", "SchemaName", "ColumnCount", "ColumnList",
                                                      "Definition", "IsUpdatable"}));
    EXPECT_EQ(value(*view, "ColumnCount"), integer(9));
    EXPECT_THAT(std::get<std::string>(value(*view, "Definition")), StartsWith("CREATE VIEW emp_dept"));
    // SQLite views are read-only unless an INSTEAD OF trigger handles the write;
    // BrokenObjectDoesNotHideTheRest covers a view that has one.
    EXPECT_EQ(value(*view, "IsUpdatable"), Value(false));
}

TEST_F(DemoMetadata, WholeWalkAgreesWithItself) {
    // Everything reachable from the schema, to the tree's depth: counts match lists, no read fails.
    int attributes = 0;
    // A std::function, because the lambda has to call itself by name; it captures that variable by
    // reference.
    std::function<void(const MetadataObject&, int)> walk = [&](const MetadataObject& object, int depth) {
        // Ends the recursion even if an object led back to one of its ancestors.
        if (depth == 0) return;
        EXPECT_GE(object.TypeCode(), 1);
        EXPECT_LE(object.TypeCode(), 24);
        for (int i = 0; i < object.AttributeCount(); ++i) {
            const auto a = object.Attribute(i);
            ++attributes;
            if (a->IsMetadataObject())
                walk(*std::get<std::shared_ptr<MetadataObject>>(a->Value()), depth - 1);
        }
        if (object.TypeCode() == tc::kTable || object.TypeCode() == tc::kView) {
            // The count and the list are separate attributes, so this catches one of them leaving
            // out or adding a column.
            EXPECT_EQ(value(object, "ColumnCount"), integer(child(object, "ColumnList")->AttributeCount()));
        }
    };
    // Schema, object list, table, column list and column make five levels, so a limit of 10 leaves
    // room to spare.
    walk(*db->GetMetadata("main"), 10);
    // A lower bound, so that a walk which stops early cannot pass merely because it found nothing
    // wrong.
    EXPECT_GT(attributes, 400);
}

TEST(SqliteMetadata, DatabaseByItsNameListsSchemas) {
    const testsupport::TempSqlite file("CREATE TABLE t (x);", "shop.sqlite");
    const testsupport::TempSqlite other("CREATE TABLE o (x);", "other.db");
    const auto db = openPath(file.path());
    // The path is bound as a parameter, so a quote character in the temporary folder's name cannot
    // break the statement.
    dbclient::sqlite::Statement attach(*db, "ATTACH DATABASE ?1 AS archive");
    attach.bindText(1, other.path());
    attach.step();
    // SQLite creates the temp schema's content on demand; this table gives it something to list.
    db->execute("CREATE TEMP TABLE scratch (y)");

    // The text that opened the file names the database as a whole, one level above its schemas.
    const auto database = db->GetMetadata(file.path());
    ASSERT_EQ(database->TypeCode(), tc::kDatabase);
    EXPECT_EQ(value(*database, "DatabaseName"), Value(file.path()));
    EXPECT_THAT(std::get<std::string>(value(*database, "ServerVersion")), StartsWith("SQLite 3."));
    EXPECT_EQ(value(*database, "SchemaCount"), integer(3));
    const auto schemas = child(*database, "SchemaList");
    EXPECT_EQ(schemas->TypeCode(), tc::kSchemaList);
    // The order is SQLite's own numbering: main is 0, temp is 1 and attached files follow, so temp
    // precedes archive although archive was attached before the temp table was made.
    EXPECT_EQ(names(*schemas), (std::vector<std::string>{"main", "temp", "archive"}));
    // Finding just "o" shows that the list is read from the attached file and not from main, which
    // holds t.
    EXPECT_EQ(names(*child(*child(*schemas, "archive"), "ObjectList")), std::vector<std::string>{"o"});
    const auto scratch = child(*child(*child(*schemas, "temp"), "ObjectList"), "scratch");
    EXPECT_EQ(value(*scratch, "IsTemporary"), Value(true));
}

// Names as a user types them, against objects named to trip up a resolver.
class Resolution : public testing::Test {
  protected:
    // The names contain what a resolver splits or folds on: doubled quotes, a dot, blanks and
    // mixed case. The file is called company.db so that "company" can stand for main.
    testsupport::TempSqlite main{
        "CREATE TABLE emp (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO emp (name) VALUES ('a'), ('b');"
        "CREATE TABLE \"Größe \"\"Q\"\" x\" (v);"
        "CREATE TABLE \"a.b\" (v);"
        "CREATE TABLE \"Mixed Case\" (v);"
        "CREATE VIEW v_emp AS SELECT * FROM emp;",
        "company.db"};
    // EMP differs from main's emp only in case, and only_here exists in no other schema.
    testsupport::TempSqlite second{"CREATE TABLE EMP (other INTEGER); CREATE TABLE only_here (v);",
                                   "second.db"};
    // Declared after both files, so it opens once they exist and is destroyed, closing its
    // session, before they are.
    std::shared_ptr<SqliteDatabase> db = openPath(main.path());

    void SetUp() override {
        // The quotes keep the capital S, so the tests can tell the stored schema name from the one
        // typed.
        dbclient::sqlite::Statement attach(*db, "ATTACH DATABASE ?1 AS \"Second\"");
        attach.bindText(1, second.path());
        attach.step();
    }
};

TEST_F(Resolution, FindsTheObjectMeant) {
    struct Case {
        const char* name;
        int typeCode;
        const char* schema;
        const char* object;
    };
    // "Emp" matches neither spelling exactly, so the earlier schema, main, wins. "a.b" finds the
    // table of that name because no schema is called a. In "GRößE" the letters ö and ß are as
    // stored, so just ASCII letters differ in case. "temp" resolves although nothing temporary was
    // created.
    const std::vector<Case> cases = {
        {"emp", tc::kTable, "main", "emp"},
        // An exact name wins over one that differs only in case, even in a later schema.
        {"EMP", tc::kTable, "Second", "EMP"},
        {"Emp", tc::kTable, "main", "emp"},
        {"main.emp", tc::kTable, "main", "emp"},
        {"MAIN.Emp", tc::kTable, "main", "emp"},
        {"\"main\".\"emp\"", tc::kTable, "main", "emp"},
        {"second.emp", tc::kTable, "Second", "EMP"},
        {"company.emp", tc::kTable, "main", "emp"},
        {"only_here", tc::kTable, "Second", "only_here"},
        {"V_EMP", tc::kView, "main", "v_emp"},
        {"mixed case", tc::kTable, "main", "Mixed Case"},
        {"\"Mixed Case\"", tc::kTable, "main", "Mixed Case"},
        {"main.\"Mixed Case\"", tc::kTable, "main", "Mixed Case"},
        {"Größe \"Q\" x", tc::kTable, "main", "Größe \"Q\" x"},
        {"GRößE \"q\" X", tc::kTable, "main", "Größe \"Q\" x"},
        {"\"Größe \"\"Q\"\" x\"", tc::kTable, "main", "Größe \"Q\" x"},
        {"a.b", tc::kTable, "main", "a.b"},
        {"\"a.b\"", tc::kTable, "main", "a.b"},
        {"main.\"a.b\"", tc::kTable, "main", "a.b"},
        {"Second", tc::kSchema, "Second", "Second"},
        {"second", tc::kSchema, "Second", "Second"},
        {"company", tc::kSchema, "main", "main"},
        {"temp", tc::kSchema, "temp", "temp"},
    };
    for (const Case& c : cases) {
        // Catching inside the loop lets the remaining names run after one fails to resolve.
        try {
            const auto object = db->GetMetadata(c.name);
            EXPECT_EQ(object->TypeCode(), c.typeCode) << c.name;
            EXPECT_EQ(object->schemaName(), c.schema) << c.name;
            EXPECT_EQ(object->objectName(), c.object) << c.name;
            EXPECT_EQ(db->ServerErrorCode(), 0) << c.name;
        } catch (const Failure& failure) {
            ADD_FAILURE() << c.name << ": " << failure.message;
        }
    }
}

TEST_F(Resolution, UnknownEmptyAndHostileNamesFindNothing) {
    // A snapshot of the object names and the number of rows, ending in "|2" for the two rows
    // inserted, to be compared once the names below have been tried.
    const std::string before = main.scalar("SELECT group_concat(name) FROM sqlite_schema") + "|" +
                               main.scalar("SELECT count(*) FROM emp");
    // A quoted name must match in case, so "mixed case" in quotes fails where the unquoted form
    // resolves. An unclosed quote, an empty part around a dot, three parts and SQLite's own schema
    // table are refused as well.
    for (const char* name :
         {"nothing", "", "   ", "\"emp", "\"EMP2\"", "\"mixed case\"", "main.", ".emp", "nosuch.emp",
          "main.nosuch", "emp; drop table emp", "'; drop table emp; --", "emp'; drop table emp; --",
          "\"; drop table emp; --", "sqlite_schema", "x.y.z"}) {
        // Clears the code left by the previous name, so a non-zero value below belongs to this
        // one.
        db->ResetServerError();
        try {
            const auto object = db->GetMetadata(name);
            // Reached only if the lookup did not throw. It records a failure without ending the
            // loop.
            ADD_FAILURE() << "\"" << name << "\" resolved to " << object->objectName();
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number, 440) << name;
            // The message repeats the name exactly as typed, including blanks and quotes.
            EXPECT_THAT(failure.message, StartsWith("no schema object named \"" + std::string(name) + "\""));
            EXPECT_NE(db->ServerErrorCode(), 0) << name;
        }
    }
    // The last refused name left an error code and nothing resets it here, so the 0 below shows
    // that a successful lookup clears it.
    EXPECT_EQ(db->GetMetadata("emp")->objectName(), "emp");
    EXPECT_EQ(db->ServerErrorCode(), 0);
    EXPECT_EQ(main.scalar("SELECT group_concat(name) FROM sqlite_schema") + "|" +
                  main.scalar("SELECT count(*) FROM emp"),
              before);
}

TEST(SqliteMetadata, BrokenObjectDoesNotHideTheRest) {
    // SQLite does not check a view's query when another table is dropped, so dropping gone at the
    // end leaves broken in the schema with nothing to read from.
    const testsupport::TempSqlite file(
        "CREATE TABLE gone (x); CREATE VIEW broken AS SELECT x FROM gone; CREATE TABLE fine (a, b);"
        "CREATE VIEW updatable AS SELECT a FROM fine;"
        "CREATE TRIGGER updatable_ins INSTEAD OF INSERT ON updatable BEGIN INSERT INTO fine (a) VALUES "
        "(NEW.a); END;"
        "DROP TABLE gone;");
    const auto db = openPath(file.path());
    const auto list = child(*db->GetMetadata("main"), "ObjectList");
    EXPECT_EQ(names(*list), (std::vector<std::string>{"broken", "fine", "updatable"}));
    // The full set of table attributes, as for emp: the broken neighbour costs this table nothing.
    EXPECT_EQ(child(*list, "fine")->AttributeCount(), 14);
    EXPECT_EQ(value(*child(*list, "fine"), "ColumnCount"), integer(2));
    // The INSTEAD OF INSERT trigger alone is enough to make the view count as updatable.
    EXPECT_EQ(value(*child(*list, "updatable"), "IsUpdatable"), Value(true));
    const auto broken = child(*list, "broken");
    // A count that cannot be determined is Null, so a caller can still list the view and read its
    // other attributes.
    EXPECT_EQ(value(*broken, "ColumnCount"), Value(Null{}));
    try {
        // Reading the columns, unlike the count, has to fail with SQLite's own message.
        child(*broken, "ColumnList")->AttributeCount();
        ADD_FAILURE() << "the columns of a view over a dropped table";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number, 440);
        EXPECT_THAT(failure.message, HasSubstr("no such table"));
    }
}

TEST(SqliteMetadata, DeclaredTypeSizes) {
    struct Case {
        const char* type;
        // Empty means not declared, which differs from zero: "numeric( 10 , 0 )" has scale 0,
        // NUMERIC(5) has none.
        std::optional<std::int64_t> size, precision, scale;
    };
    // A single number is a size for character and BLOB types but a precision for NUMERIC. A word,
    // a number too large for 64 bits or a third number leaves all three fields empty.
    for (const Case& c :
         {Case{"VARCHAR(14)", 14, {}, {}}, Case{"DECIMAL(7,2)", {}, 7, 2},
          Case{"numeric( 10 , 0 )", {}, 10, 0}, Case{"NUMERIC(5)", {}, 5, {}},
          Case{"NATIVE CHARACTER(70)", 70, {}, {}}, Case{"BLOB(16)", 16, {}, {}}, Case{"INTEGER", {}, {}, {}},
          Case{"", {}, {}, {}}, Case{"CHAR(x)", {}, {}, {}}, Case{"CHAR(99999999999999999999)", {}, {}, {}},
          Case{"DECIMAL(1,2,3)", {}, {}, {}}}) {
        const auto parsed = dbclient::sqlite::parseDeclaredType(c.type);
        EXPECT_EQ(parsed.size, c.size) << c.type;
        EXPECT_EQ(parsed.precision, c.precision) << c.type;
        EXPECT_EQ(parsed.scale, c.scale) << c.type;
    }
}

TEST(SqliteMetadata, CreateTableTextGivesTheTableOptions) {
    struct Case {
        const char* sql;
        bool withoutRowid, strict, autoIncrement;
    };
    // The statements cover both ways of naming options: after the closing parenthesis, as with
    // STRICT, and inside a column, as with AUTOINCREMENT. Keywords may be in lower case.
    const std::vector<Case> cases = {
        {"CREATE TABLE t (a TEXT COLLATE NOCASE, b TEXT)", false, false, false},
        // Commas, parentheses and keywords inside strings, quoted names, comments and CHECKs are no
        // structure.
        {"CREATE TABLE \"x, y\" (\"a,b\" TEXT DEFAULT 'p, COLLATE q)' COLLATE RTRIM, -- c COLLATE x, (\n"
         " [c d] CHECK (c COLLATE NOCASE <> ''), `e` INT /* , f COLLATE g */ COLLATE \"BINARY\")",
         false, false, false},
        {"CREATE TABLE s (k INTEGER PRIMARY KEY AUTOINCREMENT, v ANY) STRICT", false, true, true},
        {"create table w (k text primary key, v) without rowid, strict", true, true, false},
        // A table constraint is no column, and the word "rowid" in a column name means nothing.
        {"CREATE TABLE p (rowid_note TEXT, CONSTRAINT u UNIQUE (rowid_note COLLATE NOCASE))", false, false,
         false},
        {"CREATE TABLE g (a INT, b INT GENERATED ALWAYS AS (a COLLATE NOCASE) STORED COLLATE NOCASE)", false,
         false, false},
    };
    for (const Case& c : cases) {
        const auto facts = dbclient::sqlite::parseCreateTable(c.sql);
        // Checked separately because three false options could also come from a text the parser
        // gave up on.
        EXPECT_TRUE(facts.parsed) << c.sql;
        EXPECT_EQ(facts.withoutRowid, c.withoutRowid) << c.sql;
        EXPECT_EQ(facts.strict, c.strict) << c.sql;
        EXPECT_EQ(facts.autoIncrement, c.autoIncrement) << c.sql;
    }
    // Text without a column list, and text that opens two parentheses but closes one, must be
    // reported as not parsed.
    EXPECT_FALSE(dbclient::sqlite::parseCreateTable("CREATE TABLE t").parsed);
    EXPECT_FALSE(dbclient::sqlite::parseCreateTable("CREATE TABLE t (a, (b)").parsed);
}

TEST(SqliteMetadata, CollationsAndOptionsAgreeWithSqlite) {
    // The same tables through GetMetadata, checked against what SQLite itself reports.
    const testsupport::TempSqlite file(
        "CREATE TABLE \"x, y\" (\"a,b\" TEXT COLLATE RTRIM, [c d] CHECK (\"c d\" COLLATE NOCASE <> ''),"
        " e INT /* , f COLLATE g */ COLLATE \"BINARY\");"
        "CREATE TABLE w (k TEXT PRIMARY KEY, v TEXT COLLATE nocase) WITHOUT ROWID, STRICT;"
        "CREATE TABLE s (k INTEGER PRIMARY KEY AUTOINCREMENT, v);"
        "CREATE TABLE plain (a, b);"
        "CREATE VIRTUAL TABLE docs USING fts5(body);"
        // SQLite applies the last of a column's collations; the second table is one the text
        // reader leaves to SQLite (a descending key).
        "CREATE TABLE twice (x TEXT PRIMARY KEY COLLATE RTRIM COLLATE NOCASE, y COLLATE NOCASE COLLATE "
        "RTRIM);"
        "CREATE TABLE twiced (x TEXT PRIMARY KEY DESC COLLATE RTRIM COLLATE NOCASE, y COLLATE NOCASE COLLATE "
        "RTRIM);"
        // A STRICT table's key refuses NULL.
        "CREATE TABLE sk (k TEXT PRIMARY KEY, v INT) STRICT;"
        "CREATE TABLE sk2 (k TEXT, v INT, PRIMARY KEY (v, k)) STRICT;");
    const auto db = openPath(file.path());
    const auto x = child(*db->GetMetadata("x, y"), "ColumnList");
    EXPECT_EQ(value(*child(*x, "a,b"), "Collation"), text("RTRIM"));
    // The COLLATE inside the CHECK belongs to that expression, so the column keeps the default,
    // BINARY.
    EXPECT_EQ(value(*child(*x, "c d"), "Collation"), text("BINARY"));
    EXPECT_EQ(value(*child(*x, "e"), "Collation"), text("BINARY"));
    const auto w = db->GetMetadata("w");
    EXPECT_EQ(value(*w, "WithoutRowid"), Value(true));
    EXPECT_EQ(value(*w, "Strict"), Value(true));
    // The collation keeps the spelling of its declaration; it is not changed to upper case.
    EXPECT_EQ(value(*child(*child(*w, "ColumnList"), "v"), "Collation"), text("nocase"));
    EXPECT_EQ(value(*db->GetMetadata("s"), "AutoIncrement"), Value(true));
    EXPECT_EQ(value(*db->GetMetadata("plain"), "AutoIncrement"), Value(false));
    EXPECT_EQ(value(*db->GetMetadata("plain"), "WithoutRowid"), Value(false));
    for (const char* table : {"x, y", "w", "s", "plain", "docs", "twice", "twiced", "sk", "sk2"}) {
        const auto columns = child(*db->GetMetadata(table), "ColumnList");
        for (int i = 0; i < columns->AttributeCount(); ++i) {
            const std::string name = columns->Attribute(i)->Name();
            const char* collation = nullptr;
            int notNull = 0;
            // SQLite's own answer serves as the expected value. If it has none for a column, the
            // metadata must say Null.
            if (sqlite3_table_column_metadata(db->handle(), "main", table, name.c_str(), nullptr, &collation,
                                              &notNull, nullptr, nullptr) != SQLITE_OK)
                collation = nullptr;
            EXPECT_EQ(value(*child(*columns, name), "Collation"),
                      collation ? Value(std::string(collation)) : Value(Null{}))
                << table << "." << name;
            // Checked in one direction only: SQLite reports 0 for an INTEGER PRIMARY KEY without
            // NOT NULL, although such a column never holds NULL.
            if (notNull) {
                EXPECT_EQ(value(*child(*columns, name), "IsNullable"), Value(false)) << table << "." << name;
            }
        }
    }
    const auto twice = child(*db->GetMetadata("twice"), "ColumnList");
    // The loop compared these with SQLite; the literals also fix the values themselves. Both
    // tables must give the same answers, whichever way their collations were found.
    EXPECT_EQ(value(*child(*twice, "x"), "Collation"), text("NOCASE"));
    EXPECT_EQ(value(*child(*twice, "y"), "Collation"), text("RTRIM"));
    const auto twiced = child(*db->GetMetadata("twiced"), "ColumnList");
    EXPECT_EQ(value(*child(*twiced, "x"), "Collation"), text("NOCASE"));
    EXPECT_EQ(value(*child(*twiced, "y"), "Collation"), text("RTRIM"));
    const auto strictKey = child(*db->GetMetadata("sk2"), "ColumnList");
    // Both columns belong to the key (v, k), so neither is nullable, whatever their order in it.
    // In sk below, v lies outside the key and stays nullable.
    EXPECT_EQ(value(*child(*strictKey, "k"), "IsNullable"), Value(false));
    EXPECT_EQ(value(*child(*strictKey, "v"), "IsNullable"), Value(false));
    const auto strictOne = child(*db->GetMetadata("sk"), "ColumnList");
    EXPECT_EQ(value(*child(*strictOne, "k"), "IsNullable"), Value(false));
    EXPECT_EQ(value(*child(*strictOne, "v"), "IsNullable"), Value(true));
    const auto docs = db->GetMetadata("docs");
    // An FTS5 table also has hidden columns, one named after the table and one called rank; the
    // list must leave them out.
    EXPECT_EQ(names(*child(*docs, "ColumnList")), std::vector<std::string>{"body"});
    EXPECT_EQ(value(*docs, "WithoutRowid"), Value(false));
}

}  // namespace
