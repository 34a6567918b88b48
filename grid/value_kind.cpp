/*
 * Describes a database value for display: the format its bytes appear to have, its size, and a
 * file name to save it under. Format detection compares a buffer with a table of signatures, and
 * both the summary and the suggested name draw on it. Only a Blob is examined this way; other
 * values report no format. Nothing is kept between calls, so their order does not matter.
 */
#include "grid/value_kind.h"

#include <cstdio>
#include <cstring>

namespace grid {

namespace {

// The bytes expected at an offset and the kind they indicate. The string_view carries its own
// length, because some signatures contain zero bytes at which a C string would end.
struct Signature {
    std::size_t offset;
    std::string_view bytes;
    BytesKind kind;
};

using namespace std::string_view_literals;

// Longer, more particular signatures before the short ones that could match their start.
constexpr Signature kSignatures[] = {
    {0, "\x89PNG\r\n\x1a\n"sv, {"PNG image", "png", true}},
    {0, "\xff\xd8\xff"sv, {"JPEG image", "jpg", true}},
    {0, "GIF87a"sv, {"GIF image", "gif", true}},
    {0, "GIF89a"sv, {"GIF image", "gif", true}},
    {8, "WEBP"sv, {"WebP image", "webp", true}},
    {0, "II*\0"sv, {"TIFF image", "tif", true}},
    {0, "MM\0*"sv, {"TIFF image", "tif", true}},
    {0, "%PDF-"sv, {"PDF document", "pdf", false}},
    {0, "PK\x03\x04"sv, {"ZIP archive", "zip", false}},
    {0, "PK\x05\x06"sv, {"ZIP archive", "zip", false}},
    {0, "PK\x07\x08"sv, {"ZIP archive", "zip", false}},
    {0, "\x1f\x8b"sv, {"gzip data", "gz", false}},
    {0, "BZh"sv, {"bzip2 data", "bz2", false}},
    {0,
     "\xfd"
     "7zXZ\0"sv,
     {"xz data", "xz", false}},
    {0, "7z\xbc\xaf\x27\x1c"sv, {"7-Zip archive", "7z", false}},
    {0, "SQLite format 3\0"sv, {"SQLite database", "db", false}},
    {0, "%!PS"sv, {"PostScript document", "ps", false}},
    {0, "OggS"sv, {"Ogg media", "ogg", false}},
    {0, "fLaC"sv, {"FLAC audio", "flac", false}},
    {0, "ID3"sv, {"MP3 audio", "mp3", false}},
    {8, "WAVE"sv, {"WAV audio", "wav", false}},
    {4, "ftyp"sv, {"MP4 media", "mp4", false}},
    {0,
     "\x7f"
     "ELF"sv,
     {"ELF program", "elf", false}},
};

bool startsWith(const unsigned char* data, std::size_t size, std::size_t offset, std::string_view bytes) {
    // The length test comes first so that memcmp stays inside the buffer: WEBP at offset 8 needs
    // at least 12 bytes.
    return size >= offset + bytes.size() && std::memcmp(data + offset, bytes.data(), bytes.size()) == 0;
}

std::string grouped(std::uint64_t number) {
    std::string digits = std::to_string(number);
    // Works from the right so that earlier insertions do not shift later positions: 1234567 gets
    // commas at 4 and then 1, giving 1,234,567. The index is signed because it may step below
    // zero, which ends the loop.
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), 1, ',');
    return digits;
}

// Gives nothing for a string, so callers must measure strings themselves, as valueSize does before
// calling it.
std::string textBytes(const dbclient::Value& value) {
    return std::holds_alternative<std::string>(value) ? std::string() : dbclient::toText(value);
}

}  // namespace

std::optional<BytesKind> bytesKind(const unsigned char* data, std::size_t size) {
    for (const Signature& signature : kSignatures) {
        if (!startsWith(data, size, signature.offset, signature.bytes)) continue;
        // The kinds found at offset 8 are RIFF files; offset 4 is an ISO media box.
        if (signature.offset == 8 && !startsWith(data, size, 0, "RIFF"sv)) continue;
        // The first match wins, which is why the table's order matters.
        return signature.kind;
    }
    // A bitmap's two letters alone are too weak: its reserved fields are zero as well.
    if (startsWith(data, size, 0, "BM"sv) && size >= 14 && data[6] == 0 && data[7] == 0 && data[8] == 0 &&
        data[9] == 0)
        return BytesKind{"BMP image", "bmp", true};
    return std::nullopt;
}

std::optional<BytesKind> bytesKind(const dbclient::Value& value) {
    const auto* blob = std::get_if<dbclient::Blob>(&value);
    if (!blob) return std::nullopt;
    // An empty blob matches no signature, and its data pointer is then never read.
    return bytesKind(blob->bytes.data(), blob->bytes.size());
}

std::string sizeText(std::uint64_t bytes) {
    if (bytes == 1) return "1 byte";
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
    double scaled = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // Stops at the last unit, so anything larger is still given in TB. The largest 64-bit count
    // comes to 16777216 TB, which fits the buffer below.
    while (scaled >= 1024 && unit + 1 < std::size(kUnits)) {
        scaled /= 1024;
        ++unit;
    }
    char figure[32];
    // One decimal below 10, where it tells something; none above.
    std::snprintf(figure, sizeof figure, scaled < 10 ? "%.1f" : "%.0f", scaled);
    std::string shown = figure;
    // Drops a bare .0: 2048 bytes show as 2 KB, while 1536 stay 1.5 KB. It also tidies rounding,
    // as 10199 bytes are just under 10 KB, print as 10.0 and become 10.
    if (shown.size() > 2 && shown.compare(shown.size() - 2, 2, ".0") == 0) shown.resize(shown.size() - 2);
    return shown + " " + kUnits[unit] + " (" + grouped(bytes) + " bytes)";
}

std::uint64_t valueSize(const dbclient::Value& value) {
    if (dbclient::isNull(value)) return 0;
    if (const auto* text = std::get_if<std::string>(&value)) return text->size();
    if (const auto* blob = std::get_if<dbclient::Blob>(&value)) return blob->bytes.size();
    // Numbers and truth values count the length of their text form, not the space they take in
    // memory.
    return textBytes(value).size();
}

std::string valueSummary(const dbclient::Value& value) {
    struct Visitor {
        std::string operator()(const dbclient::Null&) const { return "NULL"; }
        std::string operator()(std::int64_t) const { return "Integer"; }
        std::string operator()(double) const { return "Real number"; }
        std::string operator()(bool) const { return "Truth value"; }
        std::string operator()(const std::string&) const { return "Text"; }
        std::string operator()(const dbclient::Blob&) const { return "BLOB"; }
    };
    // The visitor needs an overload for each alternative a Value can hold, so a new alternative
    // needs one here too.
    std::string summary = std::visit(Visitor{}, value);
    // NULL ends here without a size, whereas an empty text goes on to read "Text, 0 bytes".
    if (dbclient::isNull(value)) return summary;
    summary += ", " + sizeText(valueSize(value));
    if (const auto kind = bytesKind(value)) summary += ", " + std::string(kind->name);
    return summary;
}

std::string suggestedFileName(const std::string& column, const dbclient::Value& value) {
    std::string name;
    // Characters a file name cannot hold, or that would name a folder, become underscores.
    for (const char c : column) name += c == '/' || c == '\\' || c == '\0' ? '_' : c;
    // Checked after the replacement above: an empty column name or one of dots that mean a folder
    // becomes "value", while a/b is already a_b.
    if (name.empty() || name == "." || name == "..") name = "value";
    std::string suffix = "txt";
    // A recognised blob takes its format's suffix, so a PNG in column photo gives photo.png; an
    // unrecognised one gives photo.bin, and everything else, NULL included, keeps txt.
    if (const auto kind = bytesKind(value))
        suffix = std::string(kind->suffix);
    else if (std::holds_alternative<dbclient::Blob>(value))
        suffix = "bin";
    return name + "." + suffix;
}

}  // namespace grid
