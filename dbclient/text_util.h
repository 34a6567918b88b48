// Small text helpers the backends share.
#pragma once

#include <string>
#include <vector>

namespace dbclient {

// The items with `separator` between each two.
std::string joined(const std::vector<std::string>& items, const std::string& separator);

// `sql` without the semicolons and blanks that may end it, so it can stand inside a subquery.
std::string withoutTrailingSemicolons(std::string sql);

// The value of one hexadecimal digit of either case, -1 for any other character.
int hexDigit(char c);

}  // namespace dbclient
