// The metadata walk over a recording tree and scripted metadata that fails at chosen steps.
#include "schema/add_metadata_nodes.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "dbclient/catalog.h"
#include "dbclient/memory_metadata.h"
#include "failure/current_error.h"
#include "failure/failure.h"
#include "scripted_metadata.h"

namespace {

using namespace schematest;
using dbclient::Null;

// The walk is expected to put this text in place of the original failure when an object's count or
// first fetch fails, or when the object is null.
const std::string kMissing = failures::missingObject().message;

// One row of the table. The metadata is a factory, not an object, so the scripted object and its
// read counter are made fresh inside the test. The designated initializers below must follow the
// order of these fields.
struct WalkCase {
    std::string name;
    std::function<std::shared_ptr<dbclient::MetadataObject>()> metadata;
    int depth;
    std::vector<std::string> outline = {};  // the nodes below the starting node
    bool flag = true;
    int failureNumber = 0;            // a failure that leaves the walk; 0 when it returns
    std::string failureMessage = {};  // checked when not empty
    int failSelectedImageOf = 0;      // tree node whose selected picture cannot be set
};

// Renders one node the way the tree's outline does: two spaces per level, then text, picture and
// selected picture. For example, line("x   1", 3, 0, 1) gives "  x   1|3|0".
std::string line(const std::string& text, int image, int selected, int level = 0) {
    return std::string(static_cast<std::size_t>(level) * 2, ' ') + text + "|" + std::to_string(image) + "|" +
           std::to_string(selected);
}
// The three helpers below fix the pictures by kind of node: 3 and 0 for a value, 1 and 2 for an
// object, 0 and 0 for an error.
std::string valueLine(const std::string& text, int level = 0) {
    return line(text, 3, 0, level);
}
std::string objectLine(const std::string& text, int level = 0) {
    return line(text, 1, 2, level);
}
// Error texts have one space between name and message, while value and object texts have three, so
// the two cannot be mistaken for each other in an outline.
std::string errorLine(const std::string& text, int level = 0) {
    return line(text, 0, 0, level);
}

// Down a chain of nested lists, each holding one value and the next list.
std::shared_ptr<ScriptedObject> chain(int levels) {
    // Built from the inside out, since each list needs the next one ready. chain(3) is a list with
    // Level 1, holding a list with Level 2, holding the type 3 object with Leaf 3; chain(1) is
    // that last object alone.
    std::shared_ptr<ScriptedObject> inner = obj(3, {val("Leaf", std::int64_t{levels})});
    for (int level = levels - 1; level >= 1; --level)
        inner = obj(22, {val("Level", std::int64_t{level}), sub("Next", inner)});
    return inner;
}

std::vector<WalkCase> walkCases() {
    return {
        {.name = "DepthZeroReadsNothing",
         .metadata = [] { return failingCount(obj(21)); },
         .depth = 0,
         .outline = {},
         .flag = false},
        {.name = "DepthZeroWithoutObject",
         .metadata = [] { return nullptr; },
         .depth = 0,
         .outline = {},
         .flag = false},
        {.name = "NegativeDepthReadsNothing",
         .metadata = [] { return failingCount(obj(21)); },
         .depth = -1,
         .outline = {},
         .flag = false},
        {.name = "NoAttributes",
         .metadata = [] { return obj(21); },
         .depth = 10,
         .outline = {},
         .flag = true},
        {.name = "ValueNodesJoinNameAndTextWithThreeSpaces",
         .metadata =
             [] {
                 // Null and the empty string both leave just the three separating spaces. Nothing
                 // is trimmed: " Spaced " and " x " bring one space each to the join, which makes
                 // five between the words.
                 return obj(1, {val("ObjectName", std::string("EMP")), val("ColumnCount", std::int64_t{8}),
                                val("IsTemporary", false), val("Comment", Null{}),
                                val("Empty", std::string()), val(" Spaced ", std::string(" x "))});
             },
         .depth = 1,
         .outline = {valueLine("ObjectName   EMP"), valueLine("ColumnCount   8"),
                     valueLine("IsTemporary   False"), valueLine("Comment   "), valueLine("Empty   "),
                     valueLine(" Spaced     x ")},
         .flag = true},
        {.name = "ObjectNodesCarryTheTypeNameInParentheses",
         .metadata =
             [] {
                 // Depth 3 is exactly enough: the database is read with 3, the schema list with 2
                 // and the schema with 1. The text before the parentheses is the attribute's name,
                 // and the type name comes from the code of the nested object.
                 return obj(24,
                            {val("DatabaseName", std::string("kolva")),
                             sub("SchemaList",
                                 obj(23, {sub("main", obj(21, {val("SchemaName", std::string("main"))}))}))});
             },
         .depth = 3,
         .outline = {valueLine("DatabaseName   kolva"), objectLine("SchemaList   (Schema List)"),
                     objectLine("main   (Schema)", 1), valueLine("SchemaName   main", 2)},
         .flag = true},
        {.name = "TypeCodesWithoutNameGiveErrorNodesAndNothingBelow",
         .metadata =
             [] {
                 // Codes 1 and 24 have names, while 0, 25 and -1 lie just outside that range. The
                 // unnamed ones get an error node instead of an object node, and a walk into them
                 // would show up as a "hidden" line.
                 return obj(22, {sub("T", obj(1, {val("x", std::int64_t{1})})),
                                 sub("Zero", obj(0, {val("hidden", 1.5)})),
                                 sub("TooBig", obj(25, {val("hidden", 1.5)})),
                                 sub("Negative", obj(-1, {val("hidden", 1.5)})), sub("D", obj(24)),
                                 val("After", std::string("ok"))});
             },
         .depth = 2,
         .outline = {objectLine("T   (Table)"), valueLine("x   1", 1),
                     errorLine("Zero " + failures::noTypeName(0).message),
                     errorLine("TooBig " + failures::noTypeName(25).message),
                     errorLine("Negative " + failures::noTypeName(-1).message), objectLine("D   (Database)"),
                     valueLine("After   ok")},
         .flag = true},
        {.name = "DepthOneGivesChildlessObjectNodeAndFalse",
         .metadata = [] { return obj(21, {sub("ObjectList", obj(22, {val("EMP", std::int64_t{1})}))}); },
         .depth = 1,
         .outline = {objectLine("ObjectList   (Object List)")},
         .flag = false},
        {.name = "DepthCountsLevelsBelowTheParent",
         .metadata = [] { return chain(5); },
         .depth = 3,
         .outline = {valueLine("Level   1"), objectLine("Next   (Object List)"), valueLine("Level   2", 1),
                     objectLine("Next   (Object List)", 1), valueLine("Level   3", 2),
                     objectLine("Next   (Object List)", 2)},
         .flag = false},
        {.name = "FlagComesFromTheLastNestedWalk",
         .metadata =
             [] {
                 // Deep is walked with depth 1, so inner gets depth 0 and Deep's walk gives false.
                 // Flat then gives true and overwrites it, so the result is true although inner
                 // was not opened.
                 return obj(22, {sub("Deep", obj(22, {sub("inner", obj(1))})),
                                 sub("Flat", obj(22, {val("v", std::int64_t{1})}))});
             },
         .depth = 2,
         .outline = {objectLine("Deep   (Object List)"), objectLine("inner   (Table)", 1),
                     objectLine("Flat   (Object List)"), valueLine("v   1", 1)},
         .flag = true},
        {.name = "FlagFalseWhenTheLastNestedWalkRanOut",
         .metadata =
             [] {
                 // The same two lists in the opposite order: the walk that ran out of depth now
                 // comes last, and its false is what remains.
                 return obj(22, {sub("Flat", obj(22, {val("v", std::int64_t{1})})),
                                 sub("Deep", obj(22, {sub("inner", obj(1))}))});
             },
         .depth = 2,
         .outline = {objectLine("Flat   (Object List)"), valueLine("v   1", 1),
                     objectLine("Deep   (Object List)"), objectLine("inner   (Table)", 1)},
         .flag = false},
        {.name = "FailedNestedWalkLeavesTheFlag",
         .metadata =
             [] {
                 // Deep sets the flag to false. The walk into Broken ends in a failure and returns
                 // no value to store, and After is a plain value, so neither changes the flag.
                 return obj(22, {sub("Deep", obj(22, {sub("inner", obj(1))})),
                                 sub("Broken", failingCount(obj(22))), val("After", std::int64_t{2})});
             },
         .depth = 2,
         .outline = {objectLine("Deep   (Object List)"), objectLine("inner   (Table)", 1),
                     objectLine("Broken   (Object List)"), errorLine("Broken " + kMissing),
                     valueLine("After   2")},
         .flag = false},
        {.name = "SecondFetchFailingNamesTheFirst",
         .metadata =
             [] {
                 // Index 1 is the second attribute. When its fetch fails, the attribute at hand is
                 // still the first, so the error node bears that name with the fetch's own
                 // message, and the loop goes on to the third.
                 return failingFetch(obj(21, {val("first", std::int64_t{1}), val("second", std::int64_t{2}),
                                              val("third", std::int64_t{3})}),
                                     1);
             },
         .depth = 10,
         .outline = {valueLine("first   1"), errorLine("first " + fetchFailure(1)), valueLine("third   3")},
         .flag = true},
        {.name = "NestedCountFailingGivesMissingObjectAfterTheObjectNode",
         .metadata =
             [] {
                 // The object node is added before the walk below it starts, so it stays when that
                 // walk fails. The failure is caught one level up, which places the error node
                 // beside Columns and not beneath it.
                 return obj(1, {sub("Columns", failingCount(obj(4))), val("next", std::string("x"))});
             },
         .depth = 10,
         .outline = {objectLine("Columns   (Column List)"), errorLine("Columns " + kMissing),
                     valueLine("next   x")},
         .flag = true},
        {.name = "StepFailuresOfAnAttribute",
         .metadata =
             [] {
                 // One attribute for each step that can fail: reading a plain value, asking
                 // whether it is an object, reading an object value, and an object that is null.
                 // Each fails before its own node is added, so only the error node appears, and ok
                 // shows that the loop continues.
                 return obj(
                     21, {failingValue(val("v", std::int64_t{1})), failingIsObject(val("k", std::int64_t{2})),
                          failingValue(sub("o", obj(1))), sub("null", nullptr), val("ok", std::int64_t{3})});
             },
         .depth = 10,
         .outline = {errorLine("v " + valueFailure("v")), errorLine("k " + isObjectFailure("k")),
                     errorLine("o " + valueFailure("o")), errorLine("null " + kMissing), valueLine("ok   3")},
         .flag = true},
        {.name = "NoMetadataObjectPassesMissingObject",
         .metadata = [] { return nullptr; },
         .depth = 10,
         .outline = {},
         .flag = true,
         .failureNumber = failures::kMissingObject,
         .failureMessage = kMissing},
        {.name = "CountFailingPassesMissingObjectNotTheCountFailure",
         .metadata = [] { return failingCount(obj(21, {val("a", std::int64_t{1})})); },
         .depth = 10,
         .outline = {},
         .flag = true,
         .failureNumber = failures::kMissingObject,
         .failureMessage = kMissing},
        {.name = "FirstFetchFailingPassesMissingObject",
         .metadata =
             [] {
                 // With index 0 failing, no earlier attribute can lend its name to an error node.
                 // The handler therefore fails itself, with the missing object, and b is never
                 // reached.
                 return failingFetch(obj(21, {val("a", std::int64_t{1}), val("b", std::int64_t{2})}), 0);
             },
         .depth = 10,
         .outline = {},
         .flag = true,
         .failureNumber = failures::kMissingObject,
         .failureMessage = kMissing},
        {.name = "NamingTheFailedAttributeFailingPassesOut",
         .metadata =
             [] {
                 // The error node needs the name of b, and asking for it fails inside the handler,
                 // where the same walk cannot catch it. The node of a stays, and c is not tried.
                 return obj(
                     21, {val("a", std::int64_t{1}), failingName(failingIsObject(val("b", std::int64_t{2}))),
                          val("c", std::int64_t{3})});
             },
         .depth = 10,
         .outline = {valueLine("a   1")},
         .flag = true,
         .failureNumber = failures::kComponent,
         .failureMessage = nameFailure("b")},
        {.name = "FailureLeavingANestedHandlerReachesTheCallersHandler",
         .metadata =
             [] {
                 // The failure of y leaves the inner walk because its name cannot be read either.
                 // The outer walk handles it as a failure of List, so the error node has List's
                 // name with y's message, and After still follows.
                 return obj(21, {sub("List", obj(22, {val("x", std::int64_t{1}),
                                                      failingName(failingValue(val("y", 2.0)))})),
                                 val("After", std::int64_t{5})});
             },
         .depth = 10,
         .outline = {objectLine("List   (Object List)"), valueLine("x   1", 1),
                     errorLine("List " + nameFailure("y")), valueLine("After   5")},
         .flag = true},
        {.name = "PictureFailingKeepsTheObjectNodeAndAddsAnErrorNode",
         .metadata =
             [] {
                 // The nodes are numbered start 1, a 2 and List 3, which is why this case fails
                 // the picture of node 3. List has its normal picture by then but keeps 0 as the
                 // selected one, and x is missing because the walk below it had not begun.
                 return obj(21, {val("a", std::int64_t{1}), sub("List", obj(22, {val("x", std::int64_t{1})})),
                                 val("b", std::int64_t{2})});
             },
         .depth = 10,
         .outline = {valueLine("a   1"), line("List   (Object List)", 1, 0),
                     errorLine("List scripted: the picture cannot be set"), valueLine("b   2")},
         .flag = true,
         .failSelectedImageOf = 3},
    };
}

// GoogleTest finds this through the namespace of WalkCase, so it must stay beside the type.
// Without it, a failing case would be reported as the raw bytes of the struct.
void PrintTo(const WalkCase& walk, std::ostream* out) {
    *out << walk.name;
}

class Walk : public ::testing::TestWithParam<WalkCase> {};

// Runs one case below a root and checks the outline whether the walk returned or threw, since
// nodes added before a failure are expected to stay.
TEST_P(Walk, AddsTheNodesAndReturnsTheFlag) {
    const WalkCase& walk = GetParam();
    RecordingTree tree;
    const int start = tree.addRoot("start");
    tree.failSelectedImageOf = walk.failSelectedImageOf;
    const auto metadata = walk.metadata();

    // Starts as the opposite of the expected flag, so the comparison can pass only with a value
    // the walk returned.
    bool flag = !walk.flag;
    int failureNumber = 0;
    std::string failureMessage;
    try {
        flag = Module1::AddMetadataNodes(tree, metadata, start, walk.depth);
    } catch (const Failure& failure) {
        failureNumber = failure.number;
        failureMessage = failure.message;
    }

    EXPECT_EQ(tree.outline(start), walk.outline);
    EXPECT_EQ(failureNumber, walk.failureNumber) << failureMessage;
    // The number is compared in every case, the message only where the case gives one.
    if (!walk.failureMessage.empty()) {
        EXPECT_EQ(failureMessage, walk.failureMessage);
    }
    // A walk that ended in a failure returned no flag, so there is nothing to compare.
    if (walk.failureNumber == 0) {
        EXPECT_EQ(flag, walk.flag);
    }
    // With no depth left, the object must not be touched at all. The cast is unchecked: a case of
    // depth 0 or less has to supply a ScriptedObject or null.
    if (walk.depth <= 0 && metadata) {
        EXPECT_EQ(static_cast<ScriptedObject&>(*metadata).reads, 0);
    }
}

// The case name becomes part of the test's name, so it must be unique among the cases and consist
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Walk, ::testing::ValuesIn(walkCases()),
                         [](const ::testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

TEST(WalkInto, UnknownParentPassesTheTreesFailure) {
    // The add fails for the first attribute, and again for its error node, which leaves the walk.
    RecordingTree tree;
    // This root is node 1 and the only one, so the parent 7 used below does not exist.
    tree.addRoot("start");
    try {
        Module1::AddMetadataNodes(tree, obj(21, {val("a", std::int64_t{1})}), 7, 10);
        // Needed because a walk that returned normally would otherwise skip the check in the
        // handler unnoticed.
        FAIL() << "the walk came back";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number, failures::kIndexOutOfRange);
    }
    // Neither the attribute's node nor its error node may have been put anywhere else in the tree.
    EXPECT_EQ(tree.count(), 1);
}

TEST(WalkInto, TenLevelsDeepUnderAStartingNodeWithSiblings) {
    RecordingTree tree;
    tree.addRoot("earlier");
    const int start = tree.addRoot("start");
    // Node 1 is "earlier". Its child shows that the walk adds below the node it was given and
    // leaves the neighbouring branch alone.
    tree.addChild(1, "earlier child");
    EXPECT_FALSE(Module1::AddMetadataNodes(tree, chain(14), start, 10));
    const auto lines = tree.outline(start);
    // Ten levels are read, and each gives a Level line and a Next line, hence 20. The last Next
    // sits at indent level 9 and would need an eleventh level to open, so the walk returns false.
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines.back(), objectLine("Next   (Object List)", 9));
    EXPECT_EQ(tree.outline(1), std::vector<std::string>{line("earlier child", 0, 0)});
}

// The same metadata seen only through Attribute(), as a backend that reads on demand hands it out.
class ThroughAttributes final : public dbclient::MetadataObject {
  public:
    // attributeInPlace is not forwarded. Passing it on would let the walk read the wrapped object
    // in place, and the comparison below would then have the same path on both sides.
    explicit ThroughAttributes(std::shared_ptr<dbclient::MetadataObject> inner) : inner_(std::move(inner)) {}
    int TypeCode() const override { return inner_->TypeCode(); }
    int AttributeCount() const override { return inner_->AttributeCount(); }
    std::shared_ptr<dbclient::MetadataAttribute> Attribute(int index) const override {
        return std::make_shared<Wrapped>(inner_->Attribute(index));
    }
    // The two names are forwarded because the tree nodes also record which object they stand for,
    // and the test compares those records.
    std::string schemaName() const override { return inner_->schemaName(); }
    std::string objectName() const override { return inner_->objectName(); }

  private:
    struct Wrapped final : dbclient::MetadataAttribute {
        explicit Wrapped(std::shared_ptr<dbclient::MetadataAttribute> a) : inner(std::move(a)) {}
        std::string Name() const override { return inner->Name(); }
        bool IsMetadataObject() const override { return inner->IsMetadataObject(); }
        dbclient::AttributeValue Value() const override {
            dbclient::AttributeValue value = inner->Value();
            // Nested objects are wrapped as well, or the walk would go back to reading in place
            // one level down. A null object stays null, so that it still produces the missing
            // object failure.
            if (auto* object = std::get_if<std::shared_ptr<dbclient::MetadataObject>>(&value))
                if (*object) *object = std::make_shared<ThroughAttributes>(std::move(*object));
            return value;
        }
        std::shared_ptr<dbclient::MetadataAttribute> inner;
    };
    std::shared_ptr<dbclient::MetadataObject> inner_;
};

// A schema in a catalog, with every kind of value, objects that fail, a type code without a name
// and objects held in memory beside it.
std::shared_ptr<dbclient::MetadataObject> mixedSchema() {
    using dbclient::Catalog;
    // Objects are built from the inside out: each begin and end pair closes one object and yields
    // the id that its parent needs. The order is column, column list, then table.
    const auto catalog = Catalog::make();
    Catalog& c = *catalog;
    const Catalog::Text schema = c.text("main");
    const Catalog::Text table = c.text("Grüße \"t\"");
    c.begin(dbclient::type_code::kColumn, schema, table);
    // Values whose text could differ between the two ways of reading: null, the smallest integer,
    // a fraction, empty and long strings, non-ASCII letters with line breaks, bytes and a boolean.
    // The attribute names are v plus the position, so v3 is 0.1 and v7 the bytes.
    const std::vector<dbclient::Value> values = {Null{},
                                                 std::int64_t{-7},
                                                 std::numeric_limits<std::int64_t>::min(),
                                                 0.1,
                                                 std::string(),
                                                 std::string("Straße\n\t(x)"),
                                                 std::string(100, 'w'),
                                                 dbclient::Blob{{0, 171, 255}},
                                                 true};
    for (std::size_t i = 0; i < values.size(); ++i) c.add(c.text("v" + std::to_string(i)), values[i]);
    const Catalog::ObjectId column = c.end();
    // The walk should not show "cannot read": a column list that fails when it is opened is
    // reported as a missing object.
    const Catalog::ObjectId broken =
        c.failing(dbclient::type_code::kColumnList, schema, table, failures::component("cannot read"));
    // Type code 0 has no name, so the walk should give an error node and never reach Hidden.
    c.begin(0, schema, table);
    c.add(c.name("Hidden"), std::int64_t{1});
    const Catalog::ObjectId nameless = c.end();
    c.begin(dbclient::type_code::kColumnList, schema, table);
    // The same column is added twice under the same name, so a shared object has to produce its
    // full set of nodes both times.
    c.addObject(c.text("Straße"), column);
    c.addObject(c.text("Straße"), column);
    const Catalog::ObjectId columns = c.end();
    c.begin(dbclient::type_code::kTable, schema, table);
    c.addText(c.name("ObjectName"), table);
    c.addObject(c.name("ColumnList"), columns);
    c.addObject(c.name("Broken"), broken);
    c.addObject(c.name("Nameless"), nameless);
    c.addNull(c.name("Comment"));
    const auto inCatalog = c.object(c.end());

    // A list held in memory contains the table from the catalog, so a single walk has to cross
    // from one kind of object to the other. Empty holds a null object.
    auto memory = std::make_shared<dbclient::MemoryObject>(dbclient::type_code::kObjectList);
    memory->add("Grüße \"t\"", inCatalog)
        .add("Empty", std::shared_ptr<dbclient::MetadataObject>())
        .add("Count", std::int64_t{2})
        .add("Note", std::string("in memory"));
    // The order of the attributes matters to the test: ObjectList is at index 1, where reading in
    // place is probed, and the table becomes node 4.
    auto top = std::make_shared<dbclient::MemoryObject>(dbclient::type_code::kSchema, "main", "main");
    top->add("SchemaName", std::string("main")).add("ObjectList", memory);
    return top;
}

TEST(WalkInto, ReadingInPlaceGivesTheNodesOfReadingThroughAttributes) {
    const auto metadata = mixedSchema();
    dbclient::AttributeInPlace read;
    ASSERT_TRUE(metadata->attributeInPlace(1, read)) << "the walk below would not read in place";

    // Depth 10 reaches everything. Depth 3 ends with the table's own attributes, so ColumnList and
    // Broken stay without children and the failure inside Broken is not met.
    for (const int depth : {10, 3}) {
        RecordingTree inPlace;
        const int a = inPlace.addRoot("main");
        const bool inPlaceFlag = Module1::AddMetadataNodes(inPlace, metadata, a, depth);
        RecordingTree through;
        const int b = through.addRoot("main");
        const bool throughFlag =
            Module1::AddMetadataNodes(through, std::make_shared<ThroughAttributes>(metadata), b, depth);

        EXPECT_EQ(inPlaceFlag, throughFlag) << depth;
        const auto lines = inPlace.outline(a);
        EXPECT_EQ(lines, through.outline(b)) << depth;
        // Stops the test on unequal counts, because the loop below looks up the same node numbers
        // in both trees.
        ASSERT_EQ(inPlace.count(), through.count());
        // Nodes are numbered from 1. The object recorded with a node is not part of the outline
        // text, so it is compared separately.
        for (int node = 1; node <= inPlace.count(); ++node)
            EXPECT_EQ(inPlace.node(node).object, through.node(node).object) << node;
        // The column's values are at level 4, which the walk with depth 3 does not reach. Bytes
        // are shown as two hexadecimal digits each: 0, 171 and 255 become 00ABFF.
        if (depth == 10) {
            // A few of the nodes spelled out, so both ways cannot be wrong alike.
            EXPECT_NE(std::find(lines.begin(), lines.end(), valueLine("v7   00ABFF", 4)), lines.end());
            EXPECT_NE(std::find(lines.begin(), lines.end(), valueLine("v3   0.1", 4)), lines.end());
            const auto broken =
                std::find(lines.begin(), lines.end(), objectLine("Broken   (Column List)", 2));
            // The search must have succeeded before the iterator is moved on and read. The error
            // node comes directly after Broken, as nothing could be added below it.
            ASSERT_NE(broken, lines.end());
            EXPECT_EQ(*std::next(broken), errorLine("Broken " + kMissing, 2));
            EXPECT_NE(std::find(lines.begin(), lines.end(),
                                errorLine("Nameless " + failures::noTypeName(0).message, 2)),
                      lines.end());
            EXPECT_NE(std::find(lines.begin(), lines.end(), errorLine("Empty " + kMissing, 1)), lines.end());
            // Counting from the root: main is 1, SchemaName 2, ObjectList 3 and the table 4. Its
            // record holds the bare schema and table names, without the type in parentheses.
            EXPECT_EQ(inPlace.node(4).object, (schema::TreeObject{"main", "Grüße \"t\""}));
        }
    }
}

}  // namespace
