// Reading a name the user typed as PostgreSQL would: "quoted" parts exact, bare parts folded.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dbclient/identifier_reader.h"

namespace dbclient::postgres {

using dbclient::NamePart;

// Splits `name` into dot-separated identifier parts; nullopt when it is not a well-formed
// identifier chain (an unbalanced quote, an empty part, text after a closing quote).
std::optional<std::vector<NamePart>> splitName(const std::string& name);

// PostgreSQL's folding of an unquoted identifier: ASCII letters to lower case, nothing else.
std::string foldCase(std::string text);

// The spellings to try for one part, most exact first, without repeats.
std::vector<std::string> spellings(const NamePart& part);

}  // namespace dbclient::postgres
