// Reading the table name back from a tree node's text.
#include <gtest/gtest.h>

#include "tabledata/node_name.h"

namespace {

using tabledata::nameFromNodeText;
using tabledata::NodeName;
using Kind = NodeName::Kind;

// `what` only labels a failure. An expected value of {} stands for a default-made NodeName.
struct Case {
    const char* what;
    std::string text;
    NodeName expected;
};

class NodeNameTest : public ::testing::TestWithParam<Case> {};

// The name ends at the first space, so "EMP   (Table)" gives "EMP" and "EMP " does too. A single
// space with more text after it, as in an error node, gives no name, and neither does a leading
// space. Only the exact text "kolva" is set apart, and empty text gives Ask.
TEST_P(NodeNameTest, CutsAsTheTreeWritesNodes) {
    const Case& c = GetParam();
    EXPECT_EQ(nameFromNodeText(c.text), c.expected) << c.what << ": [" << c.text << "]";
}

// The cases are named by index because their labels contain spaces, which test names may not.
// Putting a case in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Texts, NodeNameTest,
    ::testing::Values(
        Case{"table object node", "EMP   (Table)", {Kind::Name, "EMP"}},
        Case{"type name with spaces", "ADD_EMP   (Stored Procedure)", {Kind::Name, "ADD_EMP"}},
        Case{"value node gives the attribute name", "ColumnCount   8", {Kind::Name, "ColumnCount"}},
        Case{"value node with an empty value", "Comment   ", {Kind::Name, "Comment"}},
        Case{"error node", "EMP Object variable not set", {}}, Case{"the demo root", "kolva", {}},
        Case{"kolva is compared exactly", "Kolva", {Kind::Name, "Kolva"}},
        Case{"kolva with more text is a node like any other", "kolva   (Schema)", {Kind::Name, "kolva"}},
        Case{"empty text asks", "", {Kind::Ask, {}}}, Case{"leading space", " EMP   (Table)", {}},
        Case{"only spaces", "   ", {}}, Case{"one trailing space", "EMP ", {Kind::Name, "EMP"}},
        Case{"no space at all: the whole text", "scott", {Kind::Name, "scott"}},
        Case{"non-ASCII name", "Bücher   (Table)", {Kind::Name, "Bücher"}},
        Case{"a tab is not a space", "EMP\t(Table)", {Kind::Name, "EMP\t(Table)"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

struct RootCase {
    const char* what;
    std::string text;
    NodeName expected;
};

// A class of its own, because the parameter type belongs to the fixture.
class RootNameTest : public ::testing::TestWithParam<RootCase> {};

// The root's text is not cut at all: "EMP   (Table)", which gives "EMP" for other nodes, stays
// whole here, and a leading space is kept. Only "kolva" and empty text are treated as they are for
// other nodes.
TEST_P(RootNameTest, TakesTheSchemaObjectsNameWhole) {
    const RootCase& c = GetParam();
    EXPECT_EQ(tabledata::nameFromRootText(c.text), c.expected) << c.what << ": [" << c.text << "]";
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RootNameTest,
    ::testing::Values(RootCase{"a name with a space", "order items", {Kind::Name, "order items"}},
                      RootCase{"three spaces are part of it", "EMP   (Table)", {Kind::Name, "EMP   (Table)"}},
                      RootCase{"no space", "scott", {Kind::Name, "scott"}},
                      RootCase{"a leading space is kept", " emp", {Kind::Name, " emp"}},
                      RootCase{"the demo root", "kolva", {}},
                      RootCase{"empty text asks", "", {Kind::Ask, {}}}),
    [](const ::testing::TestParamInfo<RootCase>& info) { return "case" + std::to_string(info.index); });

}  // namespace
