#include "schema/node_texts.h"

#include <limits>

#include "failure/failure.h"

namespace schema {

namespace {

void putLength(char16_t* at, std::uint32_t length) {
    at[0] = static_cast<char16_t>(length & 0xffffu);
    at[1] = static_cast<char16_t>(length >> 16);
}

std::uint32_t getLength(const char16_t* at) {
    return static_cast<std::uint32_t>(at[0]) | (static_cast<std::uint32_t>(at[1]) << 16);
}

}  // namespace

char16_t* NodeTexts::room(std::size_t units) {
    const std::size_t end = blocks_.size() * kBlockSize;
    if (used_ + units > end) {
        if (blocks_.size() >= (std::size_t{1} << (32 - kBlockBits))) throw failures::overflow();
        used_ = blocks_.size() * kBlockSize;
        blocks_.push_back(std::make_unique_for_overwrite<char16_t[]>(kBlockSize));
    }
    return blocks_.back().get() + (used_ & (kBlockSize - 1));
}

NodeTexts::Ref NodeTexts::add(std::string_view utf8, QStringDecoder& decoder) {
    // UTF-16 never needs more units than UTF-8 has bytes.
    if (utf8.size() + 2 > kBlockSize) {
        char16_t* at = room(4);
        const Ref ref = static_cast<Ref>(used_);
        putLength(at, kApart);
        putLength(at + 2, static_cast<std::uint32_t>(apart_.size()));
        apart_.push_back(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
        used_ += 4;
        return ref;
    }
    char16_t* at = room(utf8.size() + 2);
    const Ref ref = static_cast<Ref>(used_);
    QChar* const first = reinterpret_cast<QChar*>(at + 2);
    const QChar* const end =
        decoder.appendToBuffer(first, QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
    const auto length = static_cast<std::uint32_t>(end - first);
    // Most short texts recur from table to table ("IsNullable   True"): those are kept once.
    if (length <= kSharedLength) {
        const std::u16string_view key(at + 2, length);
        if (const auto found = shared_.find(key); found != shared_.end()) return found->second;
        shared_.emplace(key, ref);
    }
    putLength(at, length);
    used_ += length + 2;
    return ref;
}

QString NodeTexts::view(Ref ref) const {
    const char16_t* at = blocks_[ref >> kBlockBits].get() + (ref & (kBlockSize - 1));
    const std::uint32_t length = getLength(at);
    if (length == kApart) return apart_[getLength(at + 2)];
    return QString::fromRawData(reinterpret_cast<const QChar*>(at + 2), static_cast<qsizetype>(length));
}

}  // namespace schema
