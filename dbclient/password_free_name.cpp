#include "dbclient/password_free_name.h"

#include <cctype>
#include <string_view>

#include "dbclient/database_name.h"

namespace dbclient {

namespace {

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "scheme://user:secret@host/db?x=1&password=y" loses ":secret" and "password=y".
std::string uriWithoutPassword(const std::string& uri) {
    const std::size_t authorityStart = uri.find("://") + 3;
    std::size_t authorityEnd = uri.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos) authorityEnd = uri.size();
    std::string out = uri.substr(0, authorityStart);
    const std::string_view authority =
        std::string_view(uri).substr(authorityStart, authorityEnd - authorityStart);
    // The user part ends at the last "@": a password may hold "@" of its own, unescaped.
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        const std::string_view userInfo = authority.substr(0, at);
        out += userInfo.substr(0, userInfo.find(':'));
        out += authority.substr(at);
    } else {
        out += authority;
    }

    const std::size_t queryStart = uri.find('?', authorityEnd);
    if (queryStart == std::string::npos) return out + uri.substr(authorityEnd);
    out += uri.substr(authorityEnd, queryStart - authorityEnd);
    std::size_t fragment = uri.find('#', queryStart);
    if (fragment == std::string::npos) fragment = uri.size();
    const std::string_view query = std::string_view(uri).substr(queryStart + 1, fragment - queryStart - 1);
    std::string kept;
    std::size_t start = 0;
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string_view::npos) end = query.size();
        const std::string_view parameter = query.substr(start, end - start);
        const std::string_view key = parameter.substr(0, parameter.find('='));
        if (!parameter.empty() && !equalsIgnoringCase(key, "password")) {
            if (!kept.empty()) kept += '&';
            kept += parameter;
        }
        start = end + 1;
    }
    if (!kept.empty()) out += "?" + kept;
    return out + uri.substr(fragment);
}

// "host=db password='a b' dbname=x" loses "password='a b'". Values follow libpq's rules: a quoted
// value runs to the closing quote, a backslash escapes the next character.
std::string keywordsWithoutPassword(const std::string& text) {
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t itemStart = i;
        while (i < text.size() && isSpace(text[i])) ++i;
        const std::size_t keyStart = i;
        while (i < text.size() && text[i] != '=' && !isSpace(text[i])) ++i;
        const std::string_view key = std::string_view(text).substr(keyStart, i - keyStart);
        while (i < text.size() && isSpace(text[i])) ++i;
        if (i < text.size() && text[i] == '=') ++i;
        while (i < text.size() && isSpace(text[i])) ++i;
        if (i < text.size() && text[i] == '\'') {
            ++i;
            while (i < text.size() && text[i] != '\'') i += text[i] == '\\' ? 2 : 1;
            if (i < text.size()) ++i;
        } else {
            while (i < text.size() && !isSpace(text[i])) i += text[i] == '\\' ? 2 : 1;
        }
        i = std::min(i, text.size());
        if (!equalsIgnoringCase(key, "password")) out += text.substr(itemStart, i - itemStart);
    }
    // What was left of a leading item keeps no space in front of it.
    const std::size_t first = out.find_first_not_of(" \t\n\r\f\v");
    return first == std::string::npos ? std::string() : out.substr(first);
}

}  // namespace

std::string passwordFreeName(const std::string& databaseName) {
    switch (classifyDatabaseName(databaseName)) {
        case DatabaseKind::PostgresUri:
        case DatabaseKind::MariaDbUri:
            return uriWithoutPassword(databaseName);
        case DatabaseKind::PostgresKeywords:
            return keywordsWithoutPassword(databaseName);
        case DatabaseKind::SqliteUri:
        case DatabaseKind::SqlitePath:
        case DatabaseKind::SqliteBareName:
            break;
    }
    return databaseName;
}

}  // namespace dbclient
