// Metadata of the fixture server's demo database: every kind, the name rules, and bulk reads.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "dbclient/metadata.h"
#include "failure/failure.h"
#include "tests/dbclient/server_test_support.h"
#include "tests/support/server_fixture.h"

using dbclient::MetadataObject;
using namespace servertest;
using testing::ElementsAre;
using testing::IsSupersetOf;

namespace {

namespace tc = dbclient::type_code;

// gtest builds a new fixture object for each TEST_F, so openKolva runs again for each one. The
// tests name objects without a schema and count on kolva being the current one.
class MariaDbMetadata : public testing::Test {
  protected:
    std::shared_ptr<dbclient::DbDatabase> db = openKolva(Server::MariaDB);

    // Throws Failure when the name resolves to nothing, so a test that expects success needs no
    // null check on the result.
    std::shared_ptr<MetadataObject> get(const std::string& name) { return db->GetMetadata(name); }

    static std::vector<std::string> names(const MetadataObject& list) { return attributeNames(list); }
};

}  // namespace

TEST_F(MariaDbMetadata, TheServerListsItsDatabasesAndEachDescribesItsObjects) {
    const auto& f = testsupport::mariadbFixture();
    // The server's own "host:port" is a name too: it resolves to the root of the tree, from which
    // the walk goes down through SchemaList, a schema and its ObjectList.
    const auto server = get(f.host + ":" + std::to_string(f.port));
    EXPECT_EQ(server->TypeCode(), tc::kDatabase);
    EXPECT_THAT(textOf(*server, "ServerVersion"), testing::HasSubstr("MariaDB"));
    EXPECT_EQ(textOf(*server, "CurrentSchema"), "kolva");
    const auto schemas = child(*server, "SchemaList");
    EXPECT_EQ(schemas->TypeCode(), tc::kSchemaList);
    EXPECT_THAT(names(*schemas), testing::Contains("kolva"));
    // The server does have this schema; the list leaves it out.
    EXPECT_THAT(names(*schemas), testing::Not(testing::Contains("information_schema")));
    // std::get throws if the variant holds another type, so this also checks that the count is
    // stored as a 64-bit integer and not as text.
    EXPECT_EQ(std::get<std::int64_t>(value(*server, "SchemaCount")), schemas->AttributeCount());

    const auto kolva = child(*schemas, "kolva");
    EXPECT_EQ(kolva->TypeCode(), tc::kSchema);
    const auto objects = child(*kolva, "ObjectList");
    EXPECT_EQ(objects->TypeCode(), tc::kObjectList);
    // Sorted by name as stored: upper case before lower case, a table and a routine apart.
    EXPECT_THAT(names(*objects), ElementsAre("Emp", "annual_salary", "audit_log", "bonus", "dept", "emp",
                                             "emp_dept", "events", "invoice_seq", "it's", "raise_salary"));
    // The eleven names listed just above; the count and the list have to agree.
    EXPECT_EQ(std::get<std::int64_t>(value(*kolva, "ObjectCount")), 11);
    // Looking up a name that was never stored inserts 0, so a missing object shows as a wrong type
    // code below and not as a crash.
    std::map<std::string, int> kinds;
    for (int i = 0; i < objects->AttributeCount(); ++i)
        kinds[objects->Attribute(i)->Name()] =
            std::get<std::shared_ptr<MetadataObject>>(objects->Attribute(i)->Value())->TypeCode();
    EXPECT_EQ(kinds["emp"], tc::kTable);
    EXPECT_EQ(kinds["emp_dept"], tc::kView);
    EXPECT_EQ(kinds["annual_salary"], tc::kFunction);
    EXPECT_EQ(kinds["raise_salary"], tc::kProcedure);
    EXPECT_EQ(kinds["invoice_seq"], tc::kSequence);
}

TEST_F(MariaDbMetadata, TablesAndTheirColumns) {
    const auto emp = get("emp");
    EXPECT_EQ(emp->TypeCode(), tc::kTable);
    EXPECT_EQ(emp->schemaName(), "kolva");
    EXPECT_EQ(emp->objectName(), "emp");
    EXPECT_THAT(attributeNames(*emp), IsSupersetOf({"ObjectName", "SchemaName", "ColumnCount", "ColumnList",
                                                    "PrimaryKey", "IsTemporary", "Comment"}));
    // textOf turns values into text: the number nine reads "9", truth values read "True" and
    // "False", and a null reads "<null>". The nine agrees with the column names checked below.
    EXPECT_EQ(textOf(*emp, "ColumnCount"), "9");
    EXPECT_EQ(textOf(*emp, "PrimaryKey"), "empno");
    EXPECT_EQ(textOf(*emp, "IsTemporary"), "False");
    EXPECT_THAT(textOf(*emp, "Indexes"), testing::HasSubstr("emp_deptno_idx (deptno)"));
    EXPECT_THAT(textOf(*emp, "ForeignKeys"),
                testing::HasSubstr("emp_dept_fk (deptno) REFERENCES dept (deptno)"));
    const auto columns = child(*emp, "ColumnList");
    EXPECT_EQ(columns->TypeCode(), tc::kColumnList);
    EXPECT_THAT(names(*columns),
                ElementsAre("empno", "ename", "job", "mgr", "hiredate", "sal", "comm", "deptno", "note"));

    struct Case {
        const char* column;
        const char* attribute;
        const char* expected;
    };
    // The type's parts are checked one by one as well: decimal(7,2) must give Precision 7 and
    // Scale 2, and varchar(10) DataSize 10. The default of note is an empty string and reads as
    // the quoted literal '', which keeps it apart from the "<null>" of sal.
    const Case cases[] = {
        {"empno", "Position", "1"},
        {"empno", "IsPrimaryKey", "True"},
        {"empno", "IsNullable", "False"},
        {"ename", "DataType", "varchar(10)"},
        {"ename", "DataSize", "10"},
        {"ename", "IsPrimaryKey", "False"},
        {"sal", "DataType", "decimal(7,2)"},
        {"sal", "Precision", "7"},
        {"sal", "Scale", "2"},
        {"sal", "Comment", "Monthly salary"},
        {"sal", "DefaultValue", "<null>"},
        {"note", "DefaultValue", "''"},
        {"note", "IsNullable", "True"},
        {"ename", "Collation", "utf8mb4_unicode_ci"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + "." + c.attribute);
        const auto column = child(*columns, c.column);
        EXPECT_EQ(column->TypeCode(), tc::kColumn);
        EXPECT_EQ(textOf(*column, c.attribute), c.expected);
    }
    EXPECT_EQ(textOf(*get("dept"), "Comment"), "Departments of the company");
    EXPECT_EQ(textOf(*get("audit_log"), "Engine"), "InnoDB");
    EXPECT_THAT(textOf(*child(*child(*get("audit_log"), "ColumnList"), "id"), "Extra"),
                testing::HasSubstr("auto_increment"));
}

TEST_F(MariaDbMetadata, ViewsRoutinesAndSequences) {
    const auto view = get("emp_dept");
    EXPECT_EQ(view->TypeCode(), tc::kView);
    EXPECT_EQ(textOf(*view, "ColumnCount"), "5");
    // The server keeps a view's definition in its own rewritten form with lower-case keywords, and
    // the search is case-sensitive. A routine's body stays as it was typed, hence the upper case
    // expected in the Source of raise_salary below.
    EXPECT_THAT(textOf(*view, "Definition"), testing::HasSubstr("left join"));
    EXPECT_EQ(textOf(*view, "IsUpdatable"), "True");

    const auto function = get("annual_salary");
    EXPECT_EQ(function->TypeCode(), tc::kFunction);
    EXPECT_EQ(textOf(*function, "Language"), "SQL");
    // The return type is not counted as an argument: the function has two arguments in
    // ArgumentList, and what it returns stands apart under Result.
    EXPECT_EQ(textOf(*function, "ArgumentCount"), "2");
    EXPECT_EQ(textOf(*function, "Comment"), "Salary over a number of months");
    const auto arguments = child(*function, "ArgumentList");
    EXPECT_EQ(arguments->TypeCode(), tc::kArgumentList);
    EXPECT_THAT(names(*arguments), ElementsAre("p_empno", "p_months"));
    const auto months = child(*arguments, "p_months");
    EXPECT_EQ(months->TypeCode(), tc::kArgument);
    EXPECT_EQ(textOf(*months, "Position"), "2");
    EXPECT_EQ(textOf(*months, "DataType"), "int(11)");
    EXPECT_EQ(textOf(*months, "Mode"), "IN");
    const auto result = child(*function, "Result");
    EXPECT_EQ(result->TypeCode(), tc::kResult);
    EXPECT_EQ(textOf(*result, "DataType"), "decimal(9,2)");

    const auto procedure = get("raise_salary");
    EXPECT_EQ(procedure->TypeCode(), tc::kProcedure);
    // A procedure returns nothing, so the attribute must be absent altogether, not present with a
    // null value.
    EXPECT_THAT(attributeNames(*procedure), testing::Not(testing::Contains("Result")));
    EXPECT_THAT(names(*child(*procedure, "ArgumentList")), ElementsAre("p_empno", "p_percent"));
    EXPECT_THAT(textOf(*procedure, "Source"), testing::HasSubstr("UPDATE emp SET sal"));

    const auto sequence = get("invoice_seq");
    EXPECT_EQ(sequence->TypeCode(), tc::kSequence);
    EXPECT_EQ(textOf(*sequence, "StartValue"), "1000");
    EXPECT_EQ(textOf(*sequence, "Increment"), "10");
    EXPECT_EQ(textOf(*sequence, "MinValue"), "1000");
    EXPECT_EQ(textOf(*sequence, "MaxValue"), "999999");
    // With Cycles on, the sequence starts again from MinValue once it has passed 999999.
    EXPECT_EQ(textOf(*sequence, "Cycles"), "True");
}

TEST_F(MariaDbMetadata, NamesResolveAsTheServerReadsThem) {
    struct Case {
        std::string name;
        int type;
        const char* schema;
        const char* object;
    };
    // Backticks and double quotes both delimit a name and are not part of it, and blanks around
    // the dot are ignored. An apostrophe inside a name is an ordinary character, quoted or not. A
    // schema reports its own name as both schema and object.
    const Case cases[] = {
        {"kolva", tc::kSchema, "kolva", "kolva"},
        {"`kolva`", tc::kSchema, "kolva", "kolva"},
        {"emp", tc::kTable, "kolva", "emp"},
        // Table names keep their case on this server: Emp and emp are two tables.
        {"Emp", tc::kTable, "kolva", "Emp"},
        {"`Emp`", tc::kTable, "kolva", "Emp"},
        {"kolva.emp", tc::kTable, "kolva", "emp"},
        {"kolva . `Emp`", tc::kTable, "kolva", "Emp"},
        {"\"emp_dept\"", tc::kView, "kolva", "emp_dept"},
        {"`it's`", tc::kTable, "kolva", "it's"},
        {"it's", tc::kTable, "kolva", "it's"},
        {"kolva.annual_salary", tc::kFunction, "kolva", "annual_salary"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared outside the try so that the checks after it can use it; the continue in the
        // handler keeps them from dereferencing a null pointer.
        std::shared_ptr<MetadataObject> object;
        try {
            object = get(c.name);
        } catch (const Failure& failure) {
            ADD_FAILURE() << failure.message;
            continue;
        }
        EXPECT_EQ(object->TypeCode(), c.type);
        EXPECT_EQ(object->schemaName(), c.schema);
        EXPECT_EQ(object->objectName(), c.object);
    }

    // One name for each way to miss: the wrong case of a table that exists, unknown names with and
    // without a schema, a backtick that is never closed, and a known table under an unknown
    // schema.
    for (const std::string name : {"EMP", "no_such_thing", "kolva.nothing", "`emp", "nowhere.emp"}) {
        SCOPED_TRACE(name);
        // Cleared before each lookup, so that the nonzero code checked below comes from this name
        // and not from the one before.
        db->ResetServerError();
        try {
            get(name);
            ADD_FAILURE() << "resolved";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number, 440);
            // The message repeats the name exactly as it was given, the unclosed backtick
            // included.
            EXPECT_THAT(failure.message, testing::HasSubstr("no schema object named \"" + name + "\""));
            EXPECT_NE(db->ServerErrorCode(), 0);
        }
    }
    db->ResetServerError();
    EXPECT_EQ(db->ServerErrorCode(), 0);
}

TEST_F(MariaDbMetadata, AWalkOfAWideDatabaseReadsItsCatalogInAFewQueries) {
    servertest::Scratch scratch(Server::MariaDB, "kv_wide");
    std::string ddl;
    for (int i = 0; i < 60; ++i)
        ddl += "CREATE TABLE kv_wide.t" + std::to_string(i) +
               " (id INT PRIMARY KEY, a VARCHAR(5), b INT, INDEX (b));";
    // Runs on the other connection, so creating the tables does not add to the session counter
    // read through db.
    scratch.other().exec(ddl);
    // Reads this session's own count of executed prepared statements. Reading it executes
    // statements too, which is why the limit at the end leaves room for them.
    const auto executed = [&] {
        const auto rs = db->OpenRecordSet(
            "select * from (select variable_value from information_schema.session_status "
            "where variable_name = 'COM_STMT_EXECUTE') s",
            0);
        return std::stoll(dbclient::toText(rs->row(0).at(0)));
    };
    // Taken before the schema is looked up, so that resolving its name is part of what is
    // measured.
    const long long before = executed();
    const auto schema = get("kv_wide");
    const auto objects = child(*schema, "ObjectList");
    ASSERT_EQ(objects->AttributeCount(), 60);
    std::int64_t columns = 0;
    for (int i = 0; i < objects->AttributeCount(); ++i) {
        const auto table = std::get<std::shared_ptr<MetadataObject>>(objects->Attribute(i)->Value());
        // Column lists and keys are read for every table, so that details fetched only on demand
        // count towards the total as well.
        columns += child(*table, "ColumnList")->AttributeCount();
        EXPECT_EQ(textOf(*table, "PrimaryKey"), "id");
    }
    // Sixty tables with three columns each. A single query per table would add at least 60
    // executions, far over the limit of 15.
    EXPECT_EQ(columns, 180);
    // The resolve, the bulk reads, and the two statements of the count itself; not one per table.
    EXPECT_LT(executed() - before, 15);
}
