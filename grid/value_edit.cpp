/*
 * Parses the text of a cell edit into a typed database value. editKind picks the kind from the old
 * value, or from the column's declared type when that value is NULL, and valueFromEdit passes the
 * text to the matching parser. A parser returns an empty optional for text it cannot read in full,
 * and the entry then goes on as a plain string.
 */
#include "grid/value_edit.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <utility>

namespace dbclient::qt {

namespace {

using Kind = EditKind;

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

}  // namespace

// A NULL cell has no kind of its own, so its column's declared type decides. Exact decimals stay
// text, as the backends hand them out.
EditKind editKind(const Value& current, const std::string& typeName) {
    if (std::holds_alternative<std::int64_t>(current)) return Kind::Integer;
    if (std::holds_alternative<double>(current)) return Kind::Real;
    if (std::holds_alternative<bool>(current)) return Kind::Truth;
    if (std::holds_alternative<Blob>(current)) return Kind::Bytes;
    if (std::holds_alternative<std::string>(current)) return Kind::Text;
    const std::string type = upper(typeName);
    // Matches parts of the upper-cased type name, so BIGINT and INTEGER both count through INT,
    // while NUMERIC(10,2) matches nothing below and ends up as Text.
    const auto has = [&type](const char* part) { return type.find(part) != std::string::npos; };
    if (has("BOOL")) return Kind::Truth;
    if (has("INT") || has("SERIAL")) return Kind::Integer;
    if (has("REAL") || has("FLOA") || has("DOUB")) return Kind::Real;
    if (has("BLOB") || has("BYTEA")) return Kind::Bytes;
    return Kind::Text;
}

namespace {

std::optional<std::int64_t> integerFrom(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // Both tests are needed: 12abc parses as 12 but stops before the end, and a number beyond 64
    // bits sets the error code. Leading blanks and a plus sign are refused too.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

std::optional<double> realFrom(const std::string& text) {
    // strtod follows the C locale here, the form toText writes.
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // 1.5kg stops at the k and is refused, not cut to 1.5.
    if (end != text.c_str() + text.size()) return std::nullopt;
    return value;
}

std::optional<bool> truthFrom(const std::string& text) {
    const std::string word = upper(text);
    if (word == "TRUE" || word == "1") return true;
    if (word == "FALSE" || word == "0") return false;
    return std::nullopt;
}

std::optional<Blob> bytesFrom(std::string text) {
    // The editor shows bytes in lines; the breaks are layout, not data.
    std::erase_if(text, [](unsigned char c) { return std::isspace(c) != 0; });
    if (text.size() >= 2 &&
        (text.compare(0, 2, "0x") == 0 || text.compare(0, 2, "0X") == 0 || text.compare(0, 2, "\\x") == 0))
        text.erase(0, 2);
    // Two digits make a byte: 0x48 69 has become 4869 here and yields the bytes 48 and 69 in hex.
    // An odd count cannot be paired.
    if (text.size() % 2 != 0) return std::nullopt;
    Blob blob;
    blob.bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        unsigned char byte = 0;
        const auto [ptr, ec] = std::from_chars(text.data() + i, text.data() + i + 2, byte, 16);
        // A pair such as 4g converts only its first digit, so the end pointer is checked as well.
        if (ec != std::errc() || ptr != text.data() + i + 2) return std::nullopt;
        blob.bytes.push_back(byte);
    }
    return blob;
}

}  // namespace

Value valueFromEdit(std::string text, const Value& current, const std::string& typeName) {
    const Kind kind = editKind(current, typeName);
    // Settled before the switch, because bytesFrom would turn empty text into an empty Blob where
    // NULL is wanted.
    if (text.empty()) {
        if (!isNull(current) && kind == Kind::Text) return std::string();
        return Null{};
    }
    switch (kind) {
        case Kind::Integer:
            if (auto value = integerFrom(text)) return *value;
            break;
        case Kind::Real:
            if (auto value = realFrom(text)) return *value;
            break;
        case Kind::Truth:
            if (auto value = truthFrom(text)) return *value;
            break;
        case Kind::Bytes:
            if (auto value = bytesFrom(text)) return *value;
            break;
        case Kind::Text:
            break;
    }
    // Reached for Text and after a failed parse. bytesFrom works on its own copy, so the entry is
    // still as typed, breaks and prefix included.
    return Value(std::move(text));
}

}  // namespace dbclient::qt
