// What a cell's value is, in a few words: its size, and for bytes the kind their first bytes tell
// (PNG, JPEG, GIF, PDF, ZIP ...).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "dbclient/value.h"

namespace grid {

struct BytesKind {
    std::string_view name;    // "PNG image"
    std::string_view suffix;  // "png", for a file name
    bool image = false;       // an image a viewer can show
};

// Nothing when the first bytes match no kind known here.
std::optional<BytesKind> bytesKind(const unsigned char* data, std::size_t size);
std::optional<BytesKind> bytesKind(const dbclient::Value& value);

// "1 byte", "900 bytes", "1.5 KB (1,536 bytes)", "100 MB (104,857,600 bytes)".
std::string sizeText(std::uint64_t bytes);

// The bytes a value is saved as: a BLOB's own, a text's UTF-8, a number's text; NULL has none.
std::uint64_t valueSize(const dbclient::Value& value);

// The head of a cell's context menu: "NULL", "Text, 12 bytes", "BLOB, 2 MB (2,097,152 bytes),
// PNG image", "Integer, 3 bytes".
std::string valueSummary(const dbclient::Value& value);

// A file name for saving the value of `column`: its kind's suffix, "txt" for text, "bin" for other bytes.
std::string suggestedFileName(const std::string& column, const dbclient::Value& value);

}  // namespace grid
