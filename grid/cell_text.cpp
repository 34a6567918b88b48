#include "grid/cell_text.h"

#include <algorithm>
#include <string_view>

namespace gridtext {

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";
constexpr std::size_t kBytesPerLine = 64;

// Hexadecimal of bytes [0, count), a line break after every kBytesPerLine when `lines`.
QString hex(const dbclient::Blob& blob, std::size_t count, bool lines) {
    QString text;
    text.reserve(static_cast<qsizetype>(count * 2 + count / kBytesPerLine));
    for (std::size_t i = 0; i < count; ++i) {
        if (lines && i > 0 && i % kBytesPerLine == 0) text += QLatin1Char('\n');
        const unsigned char byte = blob.bytes[i];
        text += QLatin1Char(kDigits[byte >> 4]);
        text += QLatin1Char(kDigits[byte & 0xF]);
    }
    return text;
}

}  // namespace

QString shownText(const dbclient::Value& value) {
    const QString ellipsis(QChar(0x2026));
    if (const auto* blob = std::get_if<dbclient::Blob>(&value)) {
        const std::size_t shown = std::min<std::size_t>(blob->bytes.size(), kShownCharacters / 2);
        return hex(*blob, shown, false) + (shown < blob->bytes.size() ? ellipsis : QString());
    }
    if (const auto* text = std::get_if<std::string>(&value)) {
        std::string_view prefix(*text);
        bool cut = false;
        if (const auto lineBreak = prefix.find_first_of("\r\n"); lineBreak != std::string_view::npos) {
            prefix = prefix.substr(0, lineBreak);
            cut = true;
        }
        // Four bytes a character at most in UTF-8: this many bytes hold the characters shown.
        constexpr std::size_t kBytes = kShownCharacters * 4;
        if (prefix.size() > kBytes) {
            std::size_t end = kBytes;
            while (end > 0 && (static_cast<unsigned char>(prefix[end]) & 0xC0) == 0x80) --end;
            prefix = prefix.substr(0, end);
            cut = true;
        }
        QString shown = QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size()));
        if (shown.size() > kShownCharacters) {
            shown.truncate(kShownCharacters);
            cut = true;
        }
        return cut ? shown + ellipsis : shown;
    }
    return QString::fromStdString(dbclient::toText(value));
}

QString editText(const dbclient::Value& value) {
    if (const auto* blob = std::get_if<dbclient::Blob>(&value)) return hex(*blob, blob->bytes.size(), true);
    return QString::fromStdString(dbclient::toText(value));
}

}  // namespace gridtext
