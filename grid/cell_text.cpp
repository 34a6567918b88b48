/*
 * Turns a database value into either a short one-line preview or its full text for editing, and
 * turns UTF-16 text back into UTF-8. Blobs go through one hexadecimal writer, which breaks lines
 * only for the full form; strings are widened directly, and other values go through
 * dbclient::toText. Large strings take a parallel route in both directions, which works only for
 * pure ASCII, so a checking pass has to finish before a copying pass starts. Everything else falls
 * back to a sequential conversion.
 */
#include "grid/cell_text.h"

#include <QByteArray>
#include <algorithm>
#include <atomic>
#include <string_view>

#include "dbclient/parallel_for.h"

namespace gridtext {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr std::size_t kBytesPerLine = 64;
// A large value gets longer lines, so that its editor holds a few thousand lines, not hundreds of
// thousands; no line grows past what the plain-text editor lays out at once.
constexpr std::size_t kMostLines = 2048;
constexpr std::size_t kLongestBytesPerLine = 4096;

std::size_t bytesPerLine(std::size_t count) {
    // Rounds the share of each line up to a multiple of 64: for 1,000,000 bytes, 488 becomes 512,
    // giving 1954 lines. Above 8 MiB the upper clamp holds, and the number of lines grows past
    // kMostLines.
    const std::size_t wanted = (count / kMostLines + kBytesPerLine - 1) / kBytesPerLine * kBytesPerLine;
    return std::clamp(wanted, kBytesPerLine, kLongestBytesPerLine);
}

// Hexadecimal of bytes [0, count), in lines when `lines`.
QString hex(const dbclient::Blob& blob, std::size_t count, bool lines) {
    const std::size_t perLine = lines ? bytesPerLine(count) : 0;
    // Breaks stand only between lines, hence count - 1: at 64 bytes a line, 128 bytes need one
    // break and 129 need two. The buffer starts uninitialized, so this count must match exactly
    // what the loop writes.
    const std::size_t breaks = perLine && count > 0 ? (count - 1) / perLine : 0;
    QString text(static_cast<qsizetype>(count * 2 + breaks), Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    std::size_t untilBreak = perLine ? perLine : count;
    for (std::size_t i = 0; i < count; ++i) {
        // Tested before the byte is written, so no break follows the last line. Without lines the
        // counter starts at count and can't reach zero inside the loop.
        if (untilBreak-- == 0) {
            *out++ = u'\n';
            // One less than a full line, because the byte written just below already belongs to
            // the new line.
            untilBreak = perLine - 1;
        }
        const unsigned char byte = blob.bytes[i];
        *out++ = static_cast<char16_t>(kDigits[byte >> 4]);
        *out++ = static_cast<char16_t>(kDigits[byte & 0xF]);
    }
    return text;
}

}  // namespace

QString shownText(const dbclient::Value& value) {
    const QString ellipsis(QChar(0x2026));
    if (const auto* blob = std::get_if<dbclient::Blob>(&value)) {
        // Each byte takes two characters, so half the limit fills the preview and the rest of the
        // blob is never converted.
        const std::size_t shown = std::min<std::size_t>(blob->bytes.size(), kShownCharacters / 2);
        return hex(*blob, shown, false) + (shown < blob->bytes.size() ? ellipsis : QString());
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        std::string_view prefix(*text);
        bool cut = false;
        // Only the first line is shown; text that begins with a break shows as the ellipsis alone.
        if (const auto lineBreak = prefix.find_first_of("\r\n"); lineBreak != std::string_view::npos) {
            prefix = prefix.substr(0, lineBreak);
            cut = true;
        }
        // Four bytes a character at most in UTF-8: this many bytes hold the characters shown.
        constexpr std::size_t kBytes = kShownCharacters * 4;
        if (prefix.size() > kBytes) {
            // Steps back over continuation bytes (10xxxxxx) until `end` is at the start of a
            // character, which is then left out whole instead of being cut in the middle.
            std::size_t end = kBytes;
            while (end > 0 && (static_cast<unsigned char>(prefix[end]) & 0xC0) == 0x80) --end;
            prefix = prefix.substr(0, end);
            cut = true;
        }
        QString shown = QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size()));
        // Still needed after the byte cut: ASCII text can fill all of kBytes and so come out four
        // times too long.
        if (shown.size() > kShownCharacters) {
            shown.truncate(kShownCharacters);
            cut = true;
        }
        return cut ? shown + ellipsis : shown;
    }
    return QString::fromStdString(dbclient::toText(value));
}

namespace {

// Most of the time a large text takes to widen goes in the faults of the fresh memory, which
// threads take side by side: ASCII text is widened in parts at once, any other the plain way.
constexpr std::size_t kInPartsFrom = 4 << 20;

QString wideText(const std::string& text) {
    const std::size_t parts = dbclient::partsFor(text.size(), kInPartsFrom, 8);
    if (parts <= 1) return QString::fromStdString(text);
    // Threads only ever lower this flag, so the order in which they finish doesn't matter.
    std::atomic<bool> ascii{true};
    dbclient::parallelFor(text.size(), parts, [&](std::size_t first, std::size_t last, std::size_t) {
        const bool all = std::all_of(text.begin() + static_cast<std::ptrdiff_t>(first),
                                     text.begin() + static_cast<std::ptrdiff_t>(last),
                                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!all) ascii = false;
    });
    if (!ascii) return QString::fromStdString(text);
    // In ASCII one byte becomes one UTF-16 unit, so index i is the same on both sides and each
    // part can write its own range without knowing the others.
    QString wide(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    // Taken once before the threads start, as a non-const data() call may detach the string.
    QChar* const out = wide.data();
    dbclient::parallelFor(text.size(), parts, [&](std::size_t first, std::size_t last, std::size_t) {
        for (std::size_t i = first; i < last; ++i) out[i] = QLatin1Char(text[i]);
    });
    return wide;
}

}  // namespace

QString editText(const dbclient::Value& value) {
    if (const auto* blob = std::get_if<dbclient::Blob>(&value)) return hex(*blob, blob->bytes.size(), true);
    if (const auto* text = std::get_if<std::string>(&value)) return wideText(*text);
    return QString::fromStdString(dbclient::toText(value));
}

std::string utf8Text(QStringView text) {
    const auto length = static_cast<std::size_t>(text.size());
    if (const std::size_t parts = dbclient::partsFor(length, kInPartsFrom, 8); parts > 1) {
        std::atomic<bool> ascii{true};
        dbclient::parallelFor(length, parts, [&](std::size_t first, std::size_t last, std::size_t) {
            const QStringView part =
                text.sliced(static_cast<qsizetype>(first), static_cast<qsizetype>(last - first));
            if (!std::all_of(part.begin(), part.end(), [](QChar c) { return c.unicode() < 0x80; }))
                ascii = false;
        });
        if (ascii) {
            std::string narrow(length, '\0');
            char* const out = narrow.data();
            dbclient::parallelFor(length, parts, [&](std::size_t first, std::size_t last, std::size_t) {
                for (std::size_t i = first; i < last; ++i)
                    out[i] = static_cast<char>(text[static_cast<qsizetype>(i)].unicode());
            });
            return narrow;
        }
    }
    // Adds up the UTF-8 size first so that the result is reserved in one go: units of 2, 3 and 4
    // bytes, as in "é€😀", give 9.
    qsizetype size = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x80) {
            size += 1;
        } else if (c < 0x800) {
            size += 2;
        } else if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            size += 4;
            // Skips the low half, which the four bytes already cover.
            ++i;
        } else if (QChar::isSurrogate(c)) {
            size += 1;  // a lone half of a pair, which Qt writes as "?"
        } else {
            size += 3;
        }
    }
    std::string utf8;
    utf8.reserve(static_cast<std::size_t>(size));
    // Converting piece by piece keeps the temporary QByteArray small, instead of holding a second
    // copy of the whole text.
    constexpr qsizetype kPiece = 1 << 20;
    for (qsizetype from = 0; from < text.size();) {
        // A piece may run one unit over kPiece to keep a pair together; split, each half would be
        // converted alone and come out as "?".
        qsizetype to = std::min(text.size(), from + kPiece);
        // A pair is never split between pieces.
        if (to < text.size() && text[to - 1].isHighSurrogate()) ++to;
        const QByteArray piece = text.sliced(from, to - from).toUtf8();
        utf8.append(piece.constData(), static_cast<std::size_t>(piece.size()));
        from = to;
    }
    return utf8;
}

}  // namespace gridtext
