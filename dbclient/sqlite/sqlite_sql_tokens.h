// SQLite's lexical rules, as far as telling words, quoted names, strings and punctuation apart:
// enough to read the CREATE texts SQLite keeps, which it has already accepted.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dbclient::sqlite {

struct SqlToken {
    enum Kind { Word, Quoted, String, Other } kind;
    std::string_view raw;  // as written, quotes included

    // A quoted name or a string without its quotes; anything else as written.
    std::string text() const;
    // A word, ignoring ASCII case as SQLite does; `word` is in capitals.
    bool is(std::string_view word) const {
        if (kind != Word || raw.size() != word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i) {
            const char c = raw[i];
            if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != word[i]) return false;
        }
        return true;
    }
    bool is(char punctuation) const { return kind == Other && raw[0] == punctuation; }
    bool isName() const { return kind == Word || kind == Quoted || kind == String; }
};

// Comments and white space are left out; the raw views point into `sql`.
std::vector<SqlToken> tokenizeSql(std::string_view sql);
// The same into `tokens`, whose room is kept from one statement to the next.
void tokenizeSql(std::string_view sql, std::vector<SqlToken>& tokens);

}  // namespace dbclient::sqlite
