#include "dbclient/sqlite/sqlite_table_sql.h"

#include "dbclient/sqlite/sqlite_sql_tokens.h"

namespace dbclient::sqlite {

namespace {

using namespace std::string_view_literals;

using Token = SqlToken;

bool startsTableConstraint(const Token& token) {
    for (const std::string_view word : {"CONSTRAINT"sv, "PRIMARY"sv, "UNIQUE"sv, "CHECK"sv, "FOREIGN"sv})
        if (token.is(word)) return true;
    return false;
}

void readColumn(const std::vector<Token>& tokens, std::size_t begin, std::size_t end,
                CreateTableFacts& facts) {
    // The scan below starts after the segment's first token, the column's name, and skips anything
    // in nested parentheses, such as a CHECK expression.
    if (begin >= end || startsTableConstraint(tokens[begin])) return;
    int depth = 0;
    for (std::size_t i = begin + 1; i < end; ++i) {
        if (tokens[i].is('(')) ++depth;
        if (tokens[i].is(')')) --depth;
        if (depth != 0) continue;
        if (tokens[i].is("AUTOINCREMENT")) facts.autoIncrement = true;
    }
}

}  // namespace

CreateTableFacts parseCreateTable(std::string_view sql) {
    CreateTableFacts facts;
    const std::vector<Token> tokens = tokenizeSql(sql);
    std::size_t i = 0;
    while (i < tokens.size() && !tokens[i].is('(')) ++i;
    // At least CREATE, TABLE and a name must precede the parenthesis, so its index is 3 or more.
    if (i == tokens.size() || i < 3 || !tokens[0].is("CREATE")) return facts;
    int depth = 0;
    std::size_t segment = i + 1;
    for (; i < tokens.size(); ++i) {
        if (tokens[i].is('(')) {
            ++depth;
        } else if (tokens[i].is(')')) {
            if (--depth == 0) {
                readColumn(tokens, segment, i, facts);
                break;
            }
        } else if (depth == 1 && tokens[i].is(',')) {
            readColumn(tokens, segment, i, facts);
            segment = i + 1;
        }
    }
    // The list never closed: parsed stays false, though autoIncrement may already be set.
    if (i == tokens.size()) return facts;
    for (std::size_t t = i + 1; t < tokens.size(); ++t) {
        if (tokens[t].is("STRICT")) facts.strict = true;
        if (tokens[t].is("WITHOUT") && t + 1 < tokens.size() && tokens[t + 1].is("ROWID"))
            facts.withoutRowid = true;
    }
    facts.parsed = true;
    return facts;
}

}  // namespace dbclient::sqlite
