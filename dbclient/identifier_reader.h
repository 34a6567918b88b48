// Reading identifiers and the one statement the program composes, "select * from NAME", in each
// dialect's rules: which characters quote a name, and whether a bare name folds to lower case.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dbclient {

struct Dialect {
    std::string_view quotes;             // each opens and closes a quoted name; doubled inside, it is itself
    bool foldsBareNames = false;         // a bare name is read in lower case (ASCII letters only)
    bool bareMayStartWithDigit = false;  // "1emp" and "$x" are names, not numbers or parameters
};

inline constexpr Dialect kSqliteDialect{"\"", false, false};
inline constexpr Dialect kPostgresDialect{"\"", true, false};
inline constexpr Dialect kMariaDbDialect{"`\"", false, true};

struct NamePart {
    std::string text;  // without the quotes, doubled quotes undone; folded when the dialect folds
    bool quoted = false;
};

// `text` as a chain of one to `maxParts` dot-separated names (blanks allowed around the dots and at
// the ends); nullopt when it is anything else: an empty or unterminated name, more parts, other text.
std::optional<std::vector<NamePart>> readNameChain(std::string_view text, const Dialect& dialect,
                                                   std::size_t maxParts = 2);

// "select * from NAME" (keywords in any case, blanks between them) with NAME one name or
// schema.name: its parts; nullopt for any other SQL.
std::optional<std::vector<NamePart>> tableOfSelectAll(std::string_view sql, const Dialect& dialect);

}  // namespace dbclient
