#include "dbclient/value.h"

#include <charconv>
#include <cmath>

namespace dbclient {

namespace {

std::string realText(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // The fewest digits that read back to the same value; an exponent only where plain digits
    // would run long (the shortest form on its own writes 100000 as "1e+05").
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e15);
    char buffer[400];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                   plain ? std::chars_format::fixed : std::chars_format::scientific);
    return ec == std::errc() ? std::string(buffer, end) : std::string();
}

std::string hexText(const Blob& blob) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(blob.bytes.size() * 2);
    for (unsigned char byte : blob.bytes) {
        // High half first: 0x2F gives "2", then "F". Unsigned bytes keep the index within 0 to 15.
        text.push_back(digits[byte >> 4]);
        text.push_back(digits[byte & 0xF]);
    }
    return text;
}

}  // namespace

std::string toText(const Value& value) {
    struct Visitor {
        std::string operator()(const Null&) const { return {}; }
        std::string operator()(std::int64_t v) const { return std::to_string(v); }
        std::string operator()(double v) const { return realText(v); }
        std::string operator()(const std::string& v) const { return v; }
        std::string operator()(const Blob& v) const { return hexText(v); }
        std::string operator()(bool v) const { return v ? "True" : "False"; }
    };
    return std::visit(Visitor{}, value);
}

}  // namespace dbclient
