#include "grid/value_file.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

#include "failure/failure.h"
#include "grid/value_edit.h"

namespace grid {

namespace {

// Pieces small enough that a stop is heard at once, large enough to cost nothing.
constexpr qint64 kPiece = 1 << 20;

Failure cannot(const char* what, const std::string& path, const QFileDevice& file) {
    return failures::component(std::string("cannot ") + what + " " + path + ": " +
                               file.errorString().toStdString());
}

bool holdsBytes(const dbclient::Value& current, const std::string& typeName) {
    if (dbclient::qt::editKind(current, typeName) == dbclient::qt::EditKind::Bytes) return true;
    if (!dbclient::isNull(current)) return false;
    std::string type = typeName;
    std::transform(type.begin(), type.end(), type.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return type.find("BINARY") != std::string::npos;
}

// Reads the whole file into `bytes` (a std::string or a byte vector), in pieces; false on a stop.
template <typename Bytes>
bool readInto(const std::string& path, Bytes& bytes, const std::atomic<bool>& stop) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) throw cannot("read", path, file);
    // Its size as the folder tells it; a file that grows meanwhile is read to its end all the same.
    bytes.resize(static_cast<std::size_t>(std::max<qint64>(0, file.size())));
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        if (stop) return false;
        const qint64 want = std::min<qint64>(kPiece, static_cast<qint64>(bytes.size() - filled));
        const qint64 got = file.read(reinterpret_cast<char*>(bytes.data()) + filled, want);
        if (got < 0) throw cannot("read", path, file);
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    bytes.resize(filled);
    // Growing the buffer only for bytes that came after the size was taken: a file read whole is
    // never moved to a larger buffer (which would hold it twice for a moment).
    std::vector<char> more(static_cast<std::size_t>(kPiece));
    for (;;) {
        if (stop) return false;
        const qint64 got = file.read(more.data(), kPiece);
        if (got < 0) throw cannot("read", path, file);
        if (got == 0) break;
        bytes.insert(bytes.end(), more.begin(), more.begin() + got);
    }
    return true;
}

}  // namespace

void writeValueFile(const dbclient::Value& value, const std::string& path, const std::atomic<bool>& stop) {
    if (dbclient::isNull(value)) throw failures::component("the value is NULL: there are no bytes to save");
    std::string_view bytes;
    std::string shown;
    if (const auto* text = std::get_if<std::string>(&value)) {
        bytes = *text;
    } else if (const auto* blob = std::get_if<dbclient::Blob>(&value)) {
        bytes = std::string_view(reinterpret_cast<const char*>(blob->bytes.data()), blob->bytes.size());
    } else {
        shown = dbclient::toText(value);
        bytes = shown;
    }
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) throw cannot("write", path, file);
    for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(kPiece)) {
        if (stop) return;  // dropped unwritten: the target stays as it was
        const auto piece = static_cast<qint64>(std::min<std::size_t>(kPiece, bytes.size() - at));
        if (file.write(bytes.data() + at, piece) != piece) throw cannot("write", path, file);
    }
    if (stop) return;
    if (!file.commit()) throw cannot("write", path, file);
}

dbclient::Value readValueFile(const std::string& path, const dbclient::Value& current,
                              const std::string& typeName, const std::atomic<bool>& stop) {
    if (holdsBytes(current, typeName)) {
        dbclient::Blob blob;
        if (!readInto(path, blob.bytes, stop)) return dbclient::Null{};
        return blob;
    }
    std::string text;
    if (!readInto(path, text, stop)) return dbclient::Null{};
    if (!isUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size())) {
        // Not text at all: the database takes the bytes or says why not.
        dbclient::Blob blob;
        blob.bytes.assign(text.begin(), text.end());
        return blob;
    }
    if (dbclient::qt::editKind(current, typeName) == dbclient::qt::EditKind::Text) return text;
    return dbclient::qt::valueFromEdit(text, current, typeName);
}

bool isUtf8(const unsigned char* data, std::size_t size) {
    std::size_t i = 0;
    while (i < size) {
        const unsigned char lead = data[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        std::size_t more = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf) {
            more = 1;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            more = 2;
            // No overlong forms, no surrogates.
            if (lead == 0xe0) low = 0xa0;
            if (lead == 0xed) high = 0x9f;
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            more = 3;
            if (lead == 0xf0) low = 0x90;
            if (lead == 0xf4) high = 0x8f;
        } else {
            return false;
        }
        if (size - i <= more) return false;
        if (data[i + 1] < low || data[i + 1] > high) return false;
        for (std::size_t k = 2; k <= more; ++k)
            if (data[i + k] < 0x80 || data[i + k] > 0xbf) return false;
        i += more + 1;
    }
    return true;
}

}  // namespace grid
