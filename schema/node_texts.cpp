#include "schema/node_texts.h"

#include <QHashFunctions>
#include <iterator>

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

// Any fixed seed other than 0 has Qt hash with the processor's AES instructions where it has them.
constexpr std::size_t kSeed = 0x9e3779b97f4a7c15u;

}  // namespace

char16_t* NodeTexts::room(std::size_t units) {
    const std::size_t end = blocks_.size() * kBlockSize;
    if (used_ + units > end) {
        if (blocks_.size() >= (std::size_t{1} << (32 - kBlockBits))) throw failures::overflow();
        used_ = blocks_.size() * kBlockSize;
        blocks_.push_back(dbclient::allocateBlock<char16_t>(kBlockSize));
    }
    return blocks_.back().get() + (used_ & (kBlockSize - 1));
}

bool NodeTexts::same(Ref ref, std::string_view utf8, QStringDecoder& decoder) {
    const char16_t* const stored = at(ref);
    const QStringView text(stored + 2, static_cast<qsizetype>(getLength(stored)));
    const auto bytes = static_cast<qsizetype>(utf8.size());
    // UTF-16 never needs more units than UTF-8 has bytes.
    if (text.size() > bytes) return false;
    // ASCII compares byte for unit; from the first byte beyond it the rest is converted where the
    // next text would go, and compared there.
    qsizetype i = 0;
    for (; i < bytes; ++i) {
        const auto byte = static_cast<unsigned char>(utf8[static_cast<std::size_t>(i)]);
        if (byte >= 0x80) break;
        if (i == text.size() || text[i].unicode() != byte) return false;
    }
    if (i == bytes) return i == text.size();
    QChar* const scratch = reinterpret_cast<QChar*>(room(utf8.size() - static_cast<std::size_t>(i) + 2) + 2);
    const QChar* const end = decoder.appendToBuffer(scratch, QByteArrayView(utf8.data() + i, bytes - i));
    return text.sliced(i) == QStringView(scratch, end);
}

NodeTexts::Ref NodeTexts::add(std::string_view utf8, QStringDecoder& decoder) {
    // Most short texts recur from table to table ("IsNullable   True"): those are kept once.
    if (utf8.size() > kSharedLength) return store(utf8, decoder);
    const auto hash = static_cast<std::uint32_t>(qHashBits(utf8.data(), utf8.size(), kSeed));
    return slots_.findOrAdd(
        hash, [&](Ref stored) { return same(stored, utf8, decoder); }, [&] { return store(utf8, decoder); });
}

NodeTexts::Ref NodeTexts::store(std::string_view utf8, QStringDecoder& decoder) {
    // UTF-16 never needs more units than UTF-8 has bytes.
    if (utf8.size() + 2 > kBlockSize) {
        char16_t* at = room(4);
        const Ref ref = static_cast<Ref>(used_);
        putLength(at, kApart);
        putLength(at + 2, static_cast<std::uint32_t>(apart_.size()));
        apart_.push_back(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
        apartAt_.push_back(ref);
        used_ += 4;
        return ref;
    }
    char16_t* at = room(utf8.size() + 2);
    const Ref ref = static_cast<Ref>(used_);
    QChar* const first = reinterpret_cast<QChar*>(at + 2);
    const QChar* const end =
        decoder.appendToBuffer(first, QByteArrayView(utf8.data(), static_cast<qsizetype>(utf8.size())));
    const auto length = static_cast<std::uint32_t>(end - first);
    putLength(at, length);
    used_ += length + 2;
    return ref;
}

QString NodeTexts::view(Ref ref) const {
    const char16_t* const stored = at(ref);
    const std::uint32_t length = getLength(stored);
    if (length == kApart) return apart_[getLength(stored + 2)];
    return QString::fromRawData(reinterpret_cast<const QChar*>(stored + 2), static_cast<qsizetype>(length));
}

NodeTexts::Ref NodeTexts::adopt(NodeTexts&& other) {
    if (other.blocks_.empty()) return 0;
    if (blocks_.size() + other.blocks_.size() > (std::size_t{1} << (32 - kBlockBits)))
        throw failures::overflow();
    const auto base = static_cast<Ref>(blocks_.size() << kBlockBits);
    // A text kept apart is named by its place among the others kept apart.
    for (const Ref ref : other.apartAt_) {
        char16_t* const record = other.blocks_[ref >> kBlockBits].get() + (ref & (kBlockSize - 1));
        putLength(record + 2, getLength(record + 2) + static_cast<std::uint32_t>(apart_.size()));
        apartAt_.push_back(ref + base);
    }
    std::move(other.apart_.begin(), other.apart_.end(), std::back_inserter(apart_));
    // The rest of this store's last block stays unused: its pages were never touched.
    std::move(other.blocks_.begin(), other.blocks_.end(), std::back_inserter(blocks_));
    used_ = base + other.used_;
    other = NodeTexts();
    return base;
}

}  // namespace schema
