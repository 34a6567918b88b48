// What names an attribute's node text without the text being made: a holder of metadata that can
// tell two attributes read alike hands out equal keys for them, so a tree stores the text once and
// finds it again by the key.
#pragma once

#include <cstdint>

namespace dbclient {

// Two words, chosen by the holder; an `owner` of 0 stands for no key. Equal keys must give equal
// texts of name and value for as long as any holder may hand them out, so an owner is never reused.
struct AttributeKey {
    std::uint64_t owner = 0;
    std::uint64_t value = 0;

    bool empty() const { return owner == 0; }
    bool operator==(const AttributeKey&) const = default;
};

}  // namespace dbclient
