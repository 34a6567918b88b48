// A database value as the component hands it out: NULL, integer, real, text or bytes.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace dbclient {

struct Null {
    bool operator==(const Null&) const = default;
};

struct Blob {
    std::vector<unsigned char> bytes;
    bool operator==(const Blob&) const = default;
};

// Text is UTF-8. Exact decimals and dates travel as text in the database's own form.
using Value = std::variant<Null, std::int64_t, double, std::string, Blob, bool>;

inline bool isNull(const Value& value) {
    return std::holds_alternative<Null>(value);
}

// The text form shown to a user: NULL gives the empty text, numbers their shortest exact form,
// truth values "True"/"False", bytes as hexadecimal.
std::string toText(const Value& value);

}  // namespace dbclient
