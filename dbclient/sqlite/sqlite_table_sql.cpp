#include "dbclient/sqlite/sqlite_table_sql.h"

#include <sqlite3.h>

#include <cctype>

namespace dbclient::sqlite {

namespace {

struct Token {
    enum Kind { Word, Quoted, String, Other } kind;
    std::string text;  // a quoted identifier without its quotes; punctuation as itself
};

bool isWordByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

// SQLite's lexical rules, as far as telling words, quoted names, strings and punctuation apart.
std::vector<Token> tokenize(std::string_view sql) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    const std::size_t n = sql.size();
    while (i < n) {
        const char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (i < n && sql[i] != '\n') ++i;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const auto end = sql.find("*/", i + 2);
            i = end == std::string_view::npos ? n : end + 2;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            const char close = c == '[' ? ']' : c;
            std::string text;
            ++i;
            while (i < n) {
                if (sql[i] == close) {
                    if (close != ']' && i + 1 < n && sql[i + 1] == close) {
                        text += close;
                        i += 2;
                        continue;
                    }
                    break;
                }
                text += sql[i++];
            }
            ++i;
            tokens.push_back({c == '\'' ? Token::String : Token::Quoted, std::move(text)});
        } else if (isWordByte(c)) {
            const std::size_t start = i;
            while (i < n && isWordByte(sql[i])) ++i;
            tokens.push_back({Token::Word, std::string(sql.substr(start, i - start))});
        } else {
            tokens.push_back({Token::Other, std::string(1, c)});
            ++i;
        }
    }
    return tokens;
}

bool isWord(const Token& token, const char* word) {
    return token.kind == Token::Word && sqlite3_stricmp(token.text.c_str(), word) == 0;
}

bool isPunct(const Token& token, char c) {
    return token.kind == Token::Other && token.text[0] == c;
}

bool startsTableConstraint(const Token& token) {
    for (const char* word : {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"})
        if (isWord(token, word)) return true;
    return false;
}

void readColumn(const std::vector<Token>& tokens, std::size_t begin, std::size_t end,
                CreateTableFacts& facts) {
    if (begin >= end || startsTableConstraint(tokens[begin])) return;
    int depth = 0;
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (isPunct(tokens[i], '(')) ++depth;
        if (isPunct(tokens[i], ')')) --depth;
        if (depth != 0) continue;
        if (isWord(tokens[i], "AUTOINCREMENT")) facts.autoIncrement = true;
        if (isWord(tokens[i], "COLLATE") && i + 1 < end &&
            (tokens[i + 1].kind == Token::Word || tokens[i + 1].kind == Token::Quoted))
            facts.collations.emplace_back(tokens[begin].text, tokens[i + 1].text);
    }
}

}  // namespace

CreateTableFacts parseCreateTable(std::string_view sql) {
    CreateTableFacts facts;
    const std::vector<Token> tokens = tokenize(sql);
    std::size_t i = 0;
    while (i < tokens.size() && !isPunct(tokens[i], '(')) ++i;
    if (i == tokens.size() || i < 3 || !isWord(tokens[0], "CREATE")) return facts;
    int depth = 0;
    std::size_t segment = i + 1;
    for (; i < tokens.size(); ++i) {
        if (isPunct(tokens[i], '(')) {
            ++depth;
        } else if (isPunct(tokens[i], ')')) {
            if (--depth == 0) {
                readColumn(tokens, segment, i, facts);
                break;
            }
        } else if (depth == 1 && isPunct(tokens[i], ',')) {
            readColumn(tokens, segment, i, facts);
            segment = i + 1;
        }
    }
    if (i == tokens.size()) return facts;
    for (std::size_t t = i + 1; t < tokens.size(); ++t) {
        if (isWord(tokens[t], "STRICT")) facts.strict = true;
        if (isWord(tokens[t], "WITHOUT") && t + 1 < tokens.size() && isWord(tokens[t + 1], "ROWID"))
            facts.withoutRowid = true;
    }
    facts.parsed = true;
    return facts;
}

}  // namespace dbclient::sqlite
