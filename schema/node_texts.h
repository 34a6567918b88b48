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

    explicit NodeTexts(dbclient::BlockSource source = dbclient::BlockSource::Heap) : source_(source) {}

    // Stores `utf8` (invalid sequences become U+FFFD, as QString::fromUtf8 makes them).
    Ref add(std::string_view utf8, QStringDecoder& decoder);
    // The same, trying first the text the children of nodes with the same text had in this row:
    // equal objects side by side (a column of every table) give their attributes equal texts.
    Ref addBeside(Ref parentText, std::uint32_t row, std::string_view utf8, QStringDecoder& decoder);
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
    bool same(Ref ref, std::string_view utf8, bool ascii, QStringDecoder& decoder);

    dbclient::BlockSource source_;
    std::vector<dbclient::Block<char16_t>> blocks_;
    std::size_t used_ = 0;  // units, over all blocks, counting the unused ends of full ones
    std::vector<QString> apart_;
    std::vector<Ref> apartAt_;  // where each text kept apart is named, in order

    // The short texts stored so far, found by a hash of their UTF-8 bytes.
    dbclient::TextSlots slots_{4096};

    // The last text of a row under a parent's text, by a few bits of both; a guess, always checked.
    struct Beside {
        Ref parentText = 0;
        std::uint32_t row = 0;
        std::uint32_t refPlusOne = 0;
    };
    static constexpr std::size_t kBesideBits = 12;
    std::vector<Beside> beside_ = std::vector<Beside>(std::size_t{1} << kBesideBits);
};

}  // namespace schema
