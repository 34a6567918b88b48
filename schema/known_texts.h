// The stored texts of attributes the walk named by their keys, so a text met again is found without
// being made or compared. Direct-mapped and of fixed size: an entry holds its whole key and a newer
// key takes its place, so a lookup may miss but never finds another key's text.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "dbclient/attribute_key.h"
#include "schema/node_texts.h"

namespace schema {

class KnownTexts {
  public:
    std::optional<NodeTexts::Ref> find(const dbclient::AttributeKey& key) const {
        // Unused entries hold the empty key, which must find nothing.
        if (!entries_ || key.empty()) return std::nullopt;
        const Entry& entry = entries_[slotOf(key)];
        if (entry.key != key) return std::nullopt;
        return entry.text;
    }
    // An empty key is not kept.
    void remember(const dbclient::AttributeKey& key, NodeTexts::Ref text);

  private:
    static constexpr unsigned kBits = 12;
    struct Entry {
        dbclient::AttributeKey key;
        NodeTexts::Ref text = 0;
    };
    static std::size_t slotOf(const dbclient::AttributeKey& key) {
        // The high bits of the product depend on every bit of both words.
        const std::uint64_t mixed = (key.value ^ (key.owner * 0x9e3779b97f4a7c15u)) * 0xbf58476d1ce4e5b9u;
        return static_cast<std::size_t>(mixed >> (64 - kBits));
    }

    // Made on the first key, so a tree that is never given keys does not pay for it.
    std::unique_ptr<Entry[]> entries_;
};

}  // namespace schema
