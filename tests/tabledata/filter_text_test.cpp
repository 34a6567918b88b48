// What a filter box's text turns into: one table of texts and the condition each one asks for.
#include <gtest/gtest.h>

#include "grid/filter_text.h"

namespace {

using dbclient::ColumnFilter;
using dbclient::Value;
using Op = ColumnFilter::Op;

// An operator counts only with text after it, so "=" alone is looked for as typed. The longer
// operator wins: "<=5" is LessEqual with "5", not Less with "=5". A range needs exactly one ".."
// with text on both sides.
TEST(FilterText, EachTextAsksForItsCondition) {
    const struct {
        const char* text;
        Op op;
        // Operands stay strings even when they look like numbers. Between holds the two bounds in
        // the order typed, and the NULL conditions hold none.
        std::vector<Value> values;
    } cases[] = {
        {"abc", Op::Contains, {std::string("abc")}},
        {"  abc  ", Op::Contains, {std::string("abc")}},
        {"50%", Op::Contains, {std::string("50%")}},
        {"a_b", Op::Contains, {std::string("a_b")}},
        {"it's", Op::Contains, {std::string("it's")}},
        {"\\%", Op::Contains, {std::string("\\%")}},
        {"=", Op::Contains, {std::string("=")}},
        {"<", Op::Contains, {std::string("<")}},
        {"=5", Op::Equal, {std::string("5")}},
        {"= five", Op::Equal, {std::string("five")}},
        {"<>5", Op::NotEqual, {std::string("5")}},
        {"<5", Op::Less, {std::string("5")}},
        {"<=5", Op::LessEqual, {std::string("5")}},
        {">5", Op::Greater, {std::string("5")}},
        {">=5", Op::GreaterEqual, {std::string("5")}},
        {"=='x'", Op::Equal, {std::string("='x'")}},
        {"2..9", Op::Between, {std::string("2"), std::string("9")}},
        {"a .. m", Op::Between, {std::string("a"), std::string("m")}},
        {"..9", Op::Contains, {std::string("..9")}},
        {"2..", Op::Contains, {std::string("2..")}},
        {"1..2..3", Op::Contains, {std::string("1..2..3")}},
        {"NULL", Op::IsNull, {}},
        {"null", Op::IsNull, {}},
        {"not   null", Op::IsNotNull, {}},
        {"NOT NULLS", Op::Contains, {std::string("NOT NULLS")}},
        {"nullable", Op::Contains, {std::string("nullable")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto filter = grid::parseFilterText(c.text, 4);
        // Stops the test here, since the lines below dereference the optional; the remaining cases
        // then go unchecked.
        ASSERT_TRUE(filter.has_value());
        EXPECT_EQ(filter->column, 4);
        EXPECT_EQ(filter->op, c.op);
        EXPECT_EQ(filter->values, c.values);
    }
}

TEST(FilterText, ABlankTextFiltersNothing) {
    // Blank gives no filter at all, rather than a Contains with an empty text.
    for (const char* text : {"", " ", "\t  "})
        EXPECT_FALSE(grid::parseFilterText(text, 0).has_value()) << text;
}

TEST(FilterText, ContainsTakesTheWildcardsAndTheEscapeCharacterLiterally) {
    EXPECT_EQ(dbclient::containsPattern("abc"), "%abc%");
    // The outer % are wildcards, and "!%" between them stands for the typed percent sign.
    EXPECT_EQ(dbclient::containsPattern("50%"), "%50!%%");
    EXPECT_EQ(dbclient::containsPattern("a_b"), "%a!_b%");
    // Left single, the typed "!" would escape the closing wildcard.
    EXPECT_EQ(dbclient::containsPattern("wow!"), "%wow!!%");
    // Backslash and quote pass through unchanged, as "!" is the escape character here.
    EXPECT_EQ(dbclient::containsPattern("\\'"), "%\\'%");
}

}  // namespace
