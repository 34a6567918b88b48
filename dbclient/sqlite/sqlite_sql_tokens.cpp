/*
 * Splits SQL text into words, quoted names, strings and single punctuation characters in one pass
 * from left to right. The tokens are views into the caller's text, so that text must outlive them;
 * quotes come off only when text() builds its copy. A comment or quote left open runs to the end
 * of the text instead of failing.
 */
#include "dbclient/sqlite/sqlite_sql_tokens.h"

#include <cctype>

namespace dbclient::sqlite {

namespace {

// Bytes from 0x80 up count as word bytes, so a UTF-8 name stays whole. Digits do too: 0x1F is one
// word, but 1.5 becomes three tokens.
bool isWordByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

std::string SqlToken::text() const {
    if (kind != Quoted && kind != String) return std::string(raw);
    const char close = raw[0] == '[' ? ']' : raw[0];
    std::string text;
    text.reserve(raw.size());
    for (std::size_t i = 1; i < raw.size(); ++i) {
        // A doubled quote stands for one, so 'it''s' gives it's. Brackets have no such escape and
        // end at the first ].
        if (raw[i] == close) {
            if (close == ']' || i + 1 >= raw.size() || raw[i + 1] != close) break;
            ++i;
        }
        text += raw[i];
    }
    return text;
}

std::vector<SqlToken> tokenizeSql(std::string_view sql) {
    std::vector<SqlToken> tokens;
    tokenizeSql(sql, tokens);
    return tokens;
}

void tokenizeSql(std::string_view sql, std::vector<SqlToken>& tokens) {
    tokens.clear();
    tokens.reserve(sql.size() / 4);
    std::size_t i = 0;
    const std::size_t n = sql.size();
    while (i < n) {
        const char c = sql[i];
        const std::size_t start = i;
        if (c == ' ' || (c >= '\t' && c <= '\r')) {
            ++i;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const auto end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? n : end + 2;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            ++i;
            while (i < n) {
                if (sql[i] == close) {
                    if (close != ']' && i + 1 < n && sql[i + 1] == close) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            if (i < n) ++i;
            tokens.push_back({c == '\'' ? SqlToken::String : SqlToken::Quoted, sql.substr(start, i - start)});
        } else if (isWordByte(c)) {
            while (i < n && isWordByte(sql[i])) ++i;
            tokens.push_back({SqlToken::Word, sql.substr(start, i - start)});
        } else {
            tokens.push_back({SqlToken::Other, sql.substr(start, 1)});
            ++i;
        }
    }
}

}  // namespace dbclient::sqlite
