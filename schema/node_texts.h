// The texts of the tree's nodes in one arena of UTF-16 blocks that never move, so the model hands a
// text to the view as a QString over the stored characters, without copying or allocating. A short
// text that is stored already is not stored again, and is found by its UTF-8 bytes without being
// converted a second time.
#pragma once

#include <QString>
#include <QStringDecoder>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "dbclient/block_memory.h"
#include "dbclient/text_slots.h"

namespace schema {

class NodeTexts {
  public:
    using Ref = std::uint32_t;

    // Stores `utf8` (invalid sequences become U+FFFD, as QString::fromUtf8 makes them).
    Ref add(std::string_view utf8, QStringDecoder& decoder);
    // A QString over the stored characters; valid as long as this store is.
    QString view(Ref ref) const;
    // Takes over the texts of `other`, which is left empty, without copying them; returns what turns
    // one of its Refs into one of this store's. Its texts are not found again by add().
    Ref adopt(NodeTexts&& other);

  private:
    static constexpr std::size_t kBlockBits = 20;
    static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
    // Each text is its length in two units, then its characters, inside one block; a text too long
    // for a block is kept apart and its length field says so.
    static constexpr std::uint32_t kApart = 0xffffffffu;
    // Texts up to this many bytes are looked up before they are stored.
    static constexpr std::size_t kSharedLength = 64;

    Ref store(std::string_view utf8, QStringDecoder& decoder);
    char16_t* room(std::size_t units);
    const char16_t* at(Ref ref) const { return blocks_[ref >> kBlockBits].get() + (ref & (kBlockSize - 1)); }
    bool same(Ref ref, std::string_view utf8, QStringDecoder& decoder);

    std::vector<dbclient::Block<char16_t>> blocks_;
    std::size_t used_ = 0;  // units, over all blocks, counting the unused ends of full ones
    std::vector<QString> apart_;
    std::vector<Ref> apartAt_;  // where each text kept apart is named, in order

    // The short texts stored so far, found by a hash of their UTF-8 bytes.
    dbclient::TextSlots slots_{4096};
};

}  // namespace schema
