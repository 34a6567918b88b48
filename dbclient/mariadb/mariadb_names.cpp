#include "dbclient/mariadb/mariadb_names.h"

namespace dbclient::mariadb {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Bare identifiers: letters, digits, "_", "$" and anything beyond ASCII.
bool isIdentifierChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '$' || u >= 0x80;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Reads a keyword at `pos` in any case, not followed by an identifier character.
bool keyword(const std::string& text, std::size_t& pos, const char* word) {
    std::size_t i = pos;
    for (const char* w = word; *w; ++w, ++i)
        if (i >= text.size() || lower(text[i]) != *w) return false;
    if (i < text.size() && isIdentifierChar(text[i])) return false;
    pos = i;
    return true;
}

void skipSpace(const std::string& text, std::size_t& pos) {
    while (pos < text.size() && isSpace(text[pos])) ++pos;
}

}  // namespace

std::optional<std::vector<NamePart>> splitName(const std::string& name) {
    std::vector<NamePart> parts;
    std::size_t pos = 0;
    for (;;) {
        skipSpace(name, pos);
        if (pos >= name.size()) return std::nullopt;
        NamePart part;
        const char quote = name[pos];
        if (quote == '`' || quote == '"') {
            part.quoted = true;
            ++pos;
            for (;;) {
                if (pos >= name.size()) return std::nullopt;
                const char c = name[pos++];
                if (c == quote) {
                    if (pos < name.size() && name[pos] == quote) {
                        part.text += quote;
                        ++pos;
                        continue;
                    }
                    break;
                }
                part.text += c;
            }
        } else {
            while (pos < name.size() && isIdentifierChar(name[pos])) part.text += name[pos++];
        }
        if (part.text.empty()) return std::nullopt;
        parts.push_back(std::move(part));
        skipSpace(name, pos);
        if (pos == name.size()) return parts;
        if (name[pos] != '.') return std::nullopt;
        ++pos;
    }
}

std::optional<std::vector<NamePart>> tableOfSelectAll(const std::string& sql) {
    std::size_t pos = 0;
    skipSpace(sql, pos);
    if (!keyword(sql, pos, "select")) return std::nullopt;
    skipSpace(sql, pos);
    if (pos >= sql.size() || sql[pos] != '*') return std::nullopt;
    ++pos;
    skipSpace(sql, pos);
    if (!keyword(sql, pos, "from")) return std::nullopt;
    if (pos >= sql.size() || !(isSpace(sql[pos]) || sql[pos] == '`' || sql[pos] == '"')) return std::nullopt;
    auto parts = splitName(sql.substr(pos));
    if (!parts || parts->size() > 2) return std::nullopt;
    return parts;
}

}  // namespace dbclient::mariadb
