// The texts of the tree's nodes in one arena of UTF-16 blocks that never move, so the model hands a
// text to the view as a QString over the stored characters, without copying or allocating. A short
// text that is stored already is not stored again.
#pragma once

#include <QString>
#include <QStringDecoder>
#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace schema {

class NodeTexts {
  public:
    using Ref = std::uint32_t;

    // Stores `utf8` (invalid sequences become U+FFFD, as QString::fromUtf8 makes them).
    Ref add(std::string_view utf8, QStringDecoder& decoder);
    // A QString over the stored characters; valid as long as this store is.
    QString view(Ref ref) const;

  private:
    static constexpr std::size_t kBlockBits = 20;
    static constexpr std::size_t kBlockSize = std::size_t{1} << kBlockBits;
    // Each text is its length in two units, then its characters, inside one block; a text too long
    // for a block is kept apart and its length field says so.
    static constexpr std::uint32_t kApart = 0xffffffffu;

    char16_t* room(std::size_t units);

    std::vector<std::unique_ptr<char16_t[]>> blocks_;
    std::size_t used_ = 0;  // units, over all blocks, counting the unused ends of full ones
    std::vector<QString> apart_;
    // Short texts already stored, by their characters in the blocks.
    static constexpr std::uint32_t kSharedLength = 64;
    std::unordered_map<std::u16string_view, Ref> shared_;
};

}  // namespace schema
