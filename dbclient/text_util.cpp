/*
 * Joins lists of text, trims the end of SQL statements and reads hexadecimal digits, each without
 * any shared state.
 */
#include "dbclient/text_util.h"

#include <cctype>

namespace dbclient {

std::string joined(const std::vector<std::string>& items, const std::string& separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) out += separator;
        out += items[i];
    }
    return out;
}

std::string withoutTrailingSemicolons(std::string sql) {
    // Semicolons and blanks may alternate, as in "SELECT 1; ;", so one loop takes both. The cast
    // matters because isspace() is undefined for negative char values, which UTF-8 bytes can be.
    while (!sql.empty() && (sql.back() == ';' || std::isspace(static_cast<unsigned char>(sql.back()))))
        sql.pop_back();
    return sql;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace dbclient
