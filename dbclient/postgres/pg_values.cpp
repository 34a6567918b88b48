/*
 * Converts single fields of a libpq result into Value, and Value back into statement parameters.
 * Reading a field tests for NULL first, then passes the text, its length and the column's type oid
 * to the overload that picks the conversion. Nothing is kept between calls, so they may come in
 * any order.
 */
#include "dbclient/postgres/pg_values.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "dbclient/text_util.h"

namespace dbclient::postgres {

namespace {

constexpr Oid kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kOid = 26, kFloat4 = 700,
              kFloat8 = 701;

Blob decodeBytea(const char* text, std::size_t length) {
    Blob blob;
    if (length >= 2 && text[0] == '\\' && text[1] == 'x') {
        blob.bytes.reserve((length - 2) / 2);
        for (std::size_t i = 2; i + 1 < length; i += 2) {
            const int high = hexDigit(text[i]);
            const int low = hexDigit(text[i + 1]);
            if (high < 0 || low < 0) break;
            // The first digit is the high half: "4f" gives 4 * 16 + 15 = 79.
            blob.bytes.push_back(static_cast<unsigned char>(high * 16 + low));
        }
        return blob;
    }
    // The old escape form, for servers set to bytea_output = 'escape'.
    std::size_t size = 0;
    PgMemoryPtr<unsigned char> bytes(PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size));
    if (bytes) blob.bytes.assign(bytes.get(), bytes.get() + size);
    return blob;
}

}  // namespace

Value readValue(const PGresult* result, int row, int column) {
    // This test must come first, because PQgetvalue returns an empty string for NULL.
    if (PQgetisnull(result, row, column)) return Null{};
    return readValue(PQgetvalue(result, row, column),
                     static_cast<std::size_t>(PQgetlength(result, row, column)), PQftype(result, column));
}

Value readValue(const char* text, std::size_t length, Oid type) {
    switch (type) {
        case kInt2:
        case kInt4:
        case kInt8:
        case kOid: {
            std::int64_t number = 0;
            const auto [end, error] = std::from_chars(text, text + length, number);
            // The number must fill the whole text; leftover characters or a value out of range
            // keep the text as a string.
            if (error == std::errc() && end == text + length) return number;
            return std::string(text, length);
        }
        case kFloat4:
        case kFloat8:
            // strtod takes no length and relies on the terminating NUL; it also reads NaN and
            // Infinity.
            return std::strtod(text, nullptr);
        case kBool:
            return text[0] == 't';
        case kBytea:
            return decodeBytea(text, length);
        default:
            return std::string(text, length);
    }
}

PgParam toParam(const Value& value) {
    struct Visitor {
        PgParam operator()(const Null&) const { return {}; }
        PgParam operator()(std::int64_t v) const { return {std::to_string(v)}; }
        PgParam operator()(double v) const {
            if (std::isnan(v)) return {std::string("NaN")};
            if (std::isinf(v)) return {std::string(v > 0 ? "Infinity" : "-Infinity")};
            char buffer[32];
            // Seventeen significant digits bring a double back exactly: 0.1 goes out as
            // 0.10000000000000001. The longest result has 24 characters, so the buffer suffices.
            std::snprintf(buffer, sizeof buffer, "%.17g", v);
            return {std::string(buffer)};
        }
        PgParam operator()(const std::string& v) const { return {v}; }
        PgParam operator()(const Blob& v) const {
            // The string is only a byte buffer here and may hold zero bytes.
            return {std::string(v.bytes.begin(), v.bytes.end()), true};
        }
        PgParam operator()(bool v) const { return {std::string(v ? "true" : "false")}; }
    };
    return std::visit(Visitor{}, value);
}

}  // namespace dbclient::postgres
