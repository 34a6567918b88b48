// The SQL tokenizer of the SQLite backend on the texts SQLite keeps: words, every kind of quoting with
// its doubled quotes, comments and white space left out, and texts cut short.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbclient/sqlite/sqlite_sql_tokens.h"

namespace {

using dbclient::sqlite::SqlToken;
using dbclient::sqlite::tokenizeSql;

// Each token as kind letter and raw text: W word, Q quoted name, S string, O other.
std::vector<std::string> shown(std::string_view sql) {
    std::vector<std::string> out;
    // The token's kind serves as an index into "WQSO", so the letters stand in the order of the
    // kind's values: 0 gives W, 1 Q, 2 S and 3 O. A new or moved kind has to be matched there, or
    // the expected lists below go wrong.
    for (const SqlToken& token : tokenizeSql(sql))
        out.push_back(std::string(1, "WQSO"[token.kind]) + ":" + std::string(token.raw));
    return out;
}

using Tokens = std::vector<std::string>;

// Quoting that never closes runs to the end of the text as one token, while an unclosed comment
// yields none. In 'quote at the end'' the last two quotes count as one doubled quote, so that
// string is still open when the text ends.
TEST(SqlTokens, SplitsAsSqliteReadsTheText) {
    const struct {
        const char* sql;
        Tokens tokens;
    } cases[] = {
        {"", {}},
        {" \t\r\n\f\v", {}},
        {"CREATE TABLE t(a,b)", {"W:CREATE", "W:TABLE", "W:t", "O:(", "W:a", "O:,", "W:b", "O:)"}},
        {"x_1$y z9", {"W:x_1$y", "W:z9"}},
        {"n>=0", {"W:n", "O:>", "O:=", "W:0"}},
        {"caf\xC3\xA9 t", {"W:caf\xC3\xA9", "W:t"}},
        {"'it''s' \"a\"\"b\" `c``d` [e]]", {"S:'it''s'", "Q:\"a\"\"b\"", "Q:`c``d`", "Q:[e]", "O:]"}},
        {"'a'b", {"S:'a'", "W:b"}},
        {"''", {"S:''"}},
        {"a -- to the end\nb", {"W:a", "W:b"}},
        {"a -- no end of line", {"W:a"}},
        {"a /* c\n -- */ b", {"W:a", "W:b"}},
        {"a /* never closed", {"W:a"}},
        {"a - b / c", {"W:a", "O:-", "W:b", "O:/", "W:c"}},
        {"'cut short", {"S:'cut short"}},
        {"\"cut ''", {"Q:\"cut ''"}},
        {"[cut", {"Q:[cut"}},
        {"'quote at the end''", {"S:'quote at the end''"}},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(c.sql), c.tokens) << c.sql;
}

// Undoubling applies to the quote that opened the token: [e''f] keeps both its quotes, since
// brackets have no doubled form. A token cut short loses just its opening quote, as 'cut gives
// cut.
TEST(SqlTokens, TextDropsTheQuotesAndUndoublesThem) {
    const struct {
        const char* sql;
        const char* text;
    } cases[] = {
        {"'it''s'", "it's"},  {"\"a\"\"b\"", "a\"b"}, {"`c``d`", "c`d"}, {"[e''f]", "e''f"},
        {"''", ""},           {"'cut", "cut"},        {"word", "word"},  {"(", "("},
        {"\"x\"\"\"", "x\""}, {"[a\"b]", "a\"b"},
    };
    for (const auto& c : cases) {
        const auto tokens = tokenizeSql(c.sql);
        // Stops the test before front() could be called on an empty list, and shows that a doubled
        // quote does not split the token.
        ASSERT_EQ(tokens.size(), 1u) << c.sql;
        EXPECT_EQ(tokens.front().text(), c.text) << c.sql;
    }
}

TEST(SqlTokens, WordsMatchInAnyCaseAndNamesAreWordsOrQuoted) {
    const auto tokens = tokenizeSql("without RowId \"WITHOUT\" 'rowid' ( rowidx");
    ASSERT_EQ(tokens.size(), 6u);
    EXPECT_TRUE(tokens[0].is("WITHOUT"));
    EXPECT_TRUE(tokens[1].is("ROWID"));
    EXPECT_FALSE(tokens[2].is("WITHOUT")) << "a quoted name is not a keyword";
    EXPECT_FALSE(tokens[3].is("ROWID")) << "a string is not a keyword";
    EXPECT_FALSE(tokens[5].is("ROWID")) << "a longer word";
    EXPECT_FALSE(tokens[1].is("ROWIDX")) << "a shorter word";
    EXPECT_TRUE(tokens[4].is('('));
    // A character matches a whole one-character token such as the bracket, not the first letter of
    // a word.
    EXPECT_FALSE(tokens[0].is('w'));
    // The string at index 3 counts as a name too, though it is no keyword.
    for (const std::size_t i : {0, 2, 3}) EXPECT_TRUE(tokens[i].isName()) << i;
    EXPECT_FALSE(tokens[4].isName());
}

TEST(SqlTokens, TheKeptRoomIsRefilledAndPointsIntoTheNewText) {
    std::vector<SqlToken> tokens;
    const std::string first = "CREATE TABLE a (x, y, z)";
    tokenizeSql(first, tokens);
    ASSERT_EQ(tokens.size(), 10u);
    const std::string second = "b";
    tokenizeSql(second, tokens);
    ASSERT_EQ(tokens.size(), 1u);
    // Compares addresses, not letters: raw is a view into the caller's text, so that text must
    // outlive the tokens.
    EXPECT_EQ(tokens.front().raw.data(), second.data());
}

}  // namespace
