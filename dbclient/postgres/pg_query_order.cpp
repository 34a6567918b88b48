/*
 * Scans a query's text once, left to right, for the word ORDER followed by BY at parenthesis depth
 * zero. ordersItsRows picks a branch by the character at its position, and the helpers tell it
 * where a quoted run or a dollar tag ends, so it jumps over text that may hold the same words.
 * Only white space and comments may stand between the two words; anything else clears the match.
 * orderedRead adds an order of its own when the answer is false.
 */
#include "dbclient/postgres/pg_query_order.h"

#include <cctype>
#include <string>

namespace dbclient::postgres {

namespace {

// Bytes from 0x80 up count, so a UTF-8 name stays one word instead of breaking at its non-ASCII
// bytes.
bool wordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
           static_cast<unsigned char>(c) >= 0x80;
}

// `upper` must already be in capitals, since only `word` is converted.
bool sameWord(std::string_view word, std::string_view upper) {
    if (word.size() != upper.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(word[i])) != upper[i]) return false;
    return true;
}

// The end of the quoted run that starts at `at` with `quote`; a doubled quote stays inside.
// With `backslashes` (an E'' string) a backslash takes the next character with it.
std::size_t endOfQuoted(std::string_view sql, std::size_t at, char quote, bool backslashes) {
    for (std::size_t i = at + 1; i < sql.size(); ++i) {
        if (backslashes && sql[i] == '\\') {
            ++i;
        } else if (sql[i] == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote)
                ++i;
            else
                return i + 1;
        }
    }
    // An unclosed quote runs to the end of the text, which also ends the caller's scan.
    return sql.size();
}

// The tag of a dollar quote starting at `at` ("$$" or "$tag$"), or npos when it is none ($1).
std::size_t dollarTagEnd(std::string_view sql, std::size_t at) {
    std::size_t i = at + 1;
    if (i < sql.size() && std::isdigit(static_cast<unsigned char>(sql[i]))) return std::string_view::npos;
    while (i < sql.size() && sql[i] != '$') {
        if (!wordChar(sql[i])) return std::string_view::npos;
        ++i;
    }
    // The result is just past the second dollar sign: "$$" at 0 gives 2.
    return i < sql.size() ? i + 1 : std::string_view::npos;
}

}  // namespace

bool ordersItsRows(std::string_view sql) {
    int depth = 0;
    bool afterOrder = false;  // the last word at the top level was ORDER
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const std::size_t end = sql.find('\n', i);
            i = end == std::string_view::npos ? sql.size() : end + 1;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            int nested = 0;
            for (; i < sql.size(); ++i) {
                if (sql.compare(i, 2, "/*") == 0) {
                    ++nested;
                    ++i;
                } else if (sql.compare(i, 2, "*/") == 0) {
                    ++i;
                    if (--nested == 0) {
                        ++i;
                        break;
                    }
                }
            }
        } else if (c == '\'' || c == '"') {
            i = endOfQuoted(sql, i, c, false);
            afterOrder = false;
        } else if (c == '$' && dollarTagEnd(sql, i) != std::string_view::npos) {
            const std::size_t tagEnd = dollarTagEnd(sql, i);
            const std::string_view tag = sql.substr(i, tagEnd - i);
            // For "$q$ORDER BY$q$" at 0, tagEnd is 3 and close is 11, so the scan resumes at 14.
            const std::size_t close = sql.find(tag, tagEnd);
            i = close == std::string_view::npos ? sql.size() : close + tag.size();
            afterOrder = false;
        } else if (c == '(') {
            ++depth;
            ++i;
            afterOrder = false;
        } else if (c == ')') {
            --depth;
            ++i;
            afterOrder = false;
        } else if (wordChar(c)) {
            std::size_t end = i;
            while (end < sql.size() && wordChar(sql[end])) ++end;
            const std::string_view word = sql.substr(i, end - i);
            // E'...' takes backslash escapes.
            if (end < sql.size() && sql[end] == '\'' && sameWord(word, "E")) {
                // Starts at the quote, not at the E, because endOfQuoted expects the opening
                // quote's position.
                i = endOfQuoted(sql, end, '\'', true);
                afterOrder = false;
                continue;
            }
            if (depth == 0 && afterOrder && sameWord(word, "BY")) return true;
            // Set anew for each word, so ORDER counts only for the very next one; in OVER (ORDER
            // BY x) the depth is 1 and it stays false.
            afterOrder = depth == 0 && sameWord(word, "ORDER");
            i = end;
        } else {
            ++i;
            afterOrder = false;
        }
    }
    return false;
}

}  // namespace dbclient::postgres
