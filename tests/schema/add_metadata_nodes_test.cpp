// The metadata walk over a recording tree and scripted metadata that fails at chosen steps.
#include "schema/add_metadata_nodes.h"

#include <gtest/gtest.h>

#include <functional>

#include "failure/current_error.h"
#include "failure/failure.h"
#include "scripted_metadata.h"

namespace {

using namespace schematest;
using dbclient::Null;

const std::string kMissing = failures::missingObject().message;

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

std::string line(const std::string& text, int image, int selected, int level = 0) {
    return std::string(static_cast<std::size_t>(level) * 2, ' ') + text + "|" + std::to_string(image) + "|" +
           std::to_string(selected);
}
std::string valueLine(const std::string& text, int level = 0) {
    return line(text, 3, 0, level);
}
std::string objectLine(const std::string& text, int level = 0) {
    return line(text, 1, 2, level);
}
std::string errorLine(const std::string& text, int level = 0) {
    return line(text, 0, 0, level);
}

// Down a chain of nested lists, each holding one value and the next list.
std::shared_ptr<ScriptedObject> chain(int levels) {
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
                 return obj(1, {sub("Columns", failingCount(obj(4))), val("next", std::string("x"))});
             },
         .depth = 10,
         .outline = {objectLine("Columns   (Column List)"), errorLine("Columns " + kMissing),
                     valueLine("next   x")},
         .flag = true},
        {.name = "StepFailuresOfAnAttribute",
         .metadata =
             [] {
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

void PrintTo(const WalkCase& walk, std::ostream* out) {
    *out << walk.name;
}

class Walk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(Walk, AddsTheNodesAndReturnsTheFlag) {
    const WalkCase& walk = GetParam();
    RecordingTree tree;
    const int start = tree.addRoot("start");
    tree.failSelectedImageOf = walk.failSelectedImageOf;
    const auto metadata = walk.metadata();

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
    if (!walk.failureMessage.empty()) {
        EXPECT_EQ(failureMessage, walk.failureMessage);
    }
    if (walk.failureNumber == 0) {
        EXPECT_EQ(flag, walk.flag);
    }
    if (walk.depth <= 0 && metadata) {
        EXPECT_EQ(static_cast<ScriptedObject&>(*metadata).reads, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Walk, ::testing::ValuesIn(walkCases()),
                         [](const ::testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

TEST(WalkInto, UnknownParentPassesTheTreesFailure) {
    // The add fails for the first attribute, and again for its error node, which leaves the walk.
    RecordingTree tree;
    tree.addRoot("start");
    try {
        Module1::AddMetadataNodes(tree, obj(21, {val("a", std::int64_t{1})}), 7, 10);
        FAIL() << "the walk came back";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number, failures::kIndexOutOfRange);
    }
    EXPECT_EQ(tree.count(), 1);
}

TEST(WalkInto, TenLevelsDeepUnderAStartingNodeWithSiblings) {
    RecordingTree tree;
    tree.addRoot("earlier");
    const int start = tree.addRoot("start");
    tree.addChild(1, "earlier child");
    EXPECT_FALSE(Module1::AddMetadataNodes(tree, chain(14), start, 10));
    const auto lines = tree.outline(start);
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines.back(), objectLine("Next   (Object List)", 9));
    EXPECT_EQ(tree.outline(1), std::vector<std::string>{line("earlier child", 0, 0)});
}

}  // namespace
