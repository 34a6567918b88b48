/*
 * Turns what is typed in a filter box into a column filter. The trimmed text is tried as NULL or
 * NOT NULL, then as a comparison mark with a value, then as a range, and last taken as text to
 * contain. The first reading that fits wins, so the order of the tests is part of the grammar.
 */
#include "grid/filter_text.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace grid {

namespace {

std::string trimmed(std::string_view text) {
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && blank(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && blank(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return std::string(text);
}

// Only `text` is folded, so `words` must come in upper case with single spaces: " not   null"
// becomes "NOT NULL" and matches.
bool sameWords(const std::string& text, std::string_view words) {
    std::string folded;
    bool blank = false;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            blank = true;
            continue;
        }
        // The space waits for the next character, so blanks at either end leave none behind.
        if (blank && !folded.empty()) folded += ' ';
        blank = false;
        folded += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return folded == words;
}

}  // namespace

std::optional<dbclient::ColumnFilter> parseFilterText(const std::string& raw, int column) {
    using Op = dbclient::ColumnFilter::Op;
    const std::string text = trimmed(raw);
    if (text.empty()) return std::nullopt;
    dbclient::ColumnFilter filter;
    filter.column = column;
    if (sameWords(text, "NULL")) {
        filter.op = Op::IsNull;
        return filter;
    }
    if (sameWords(text, "NOT NULL")) {
        filter.op = Op::IsNotNull;
        return filter;
    }
    // Longest operators first, so "<=" is not read as "<" and "=".
    static constexpr std::pair<std::string_view, Op> kOperators[] = {
        {"<>", Op::NotEqual}, {"<=", Op::LessEqual}, {">=", Op::GreaterEqual},
        {"=", Op::Equal},     {"<", Op::Less},       {">", Op::Greater}};
    for (const auto& [mark, op] : kOperators) {
        if (text.compare(0, mark.size(), mark) != 0) continue;
        // "<= 5" fails on "<>", matches "<=" and leaves "5". For a lone "<>" the loop has to end:
        // going on would match "<" and compare with ">".
        const std::string value = trimmed(std::string_view(text).substr(mark.size()));
        // A lone operator is text to look for, not a comparison with nothing.
        if (value.empty()) break;
        filter.op = op;
        filter.values = {value};
        return filter;
    }
    // "1..5" has its dots at 1 and gives "1" and "5". "..5", "1.." and "1..2..3" are no ranges and
    // fall through to Contains.
    if (const auto dots = text.find(".."); dots != std::string::npos && dots > 0) {
        const std::string low = trimmed(std::string_view(text).substr(0, dots));
        const std::string high = trimmed(std::string_view(text).substr(dots + 2));
        if (!low.empty() && !high.empty() && high.find("..") == std::string::npos) {
            filter.op = Op::Between;
            filter.values = {low, high};
            return filter;
        }
    }
    filter.op = Op::Contains;
    filter.values = {text};
    return filter;
}

}  // namespace grid
