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
    bool is(std::string_view word) const;  // a word, ignoring ASCII case as SQLite does
    bool is(char punctuation) const { return kind == Other && raw[0] == punctuation; }
    bool isName() const { return kind == Word || kind == Quoted || kind == String; }
};

// Comments and white space are left out; the raw views point into `sql`.
std::vector<SqlToken> tokenizeSql(std::string_view sql);

}  // namespace dbclient::sqlite
