// A cell's value as a file, byte for byte: written whole or not at all, read in pieces, and turned
// into the value the cell takes as if the file's text had been typed.
#pragma once

#include <atomic>
#include <string>

#include "dbclient/value.h"

namespace grid {

// Writes the value's bytes (a BLOB's own, a text's UTF-8, a number's text) to `path`. The file is
// written beside it and renamed at the end, so a failure or a stop (`stop` is asked between
// pieces) leaves any file there as it was. NULL has no bytes and is refused. Throws Failure.
void writeValueFile(const dbclient::Value& value, const std::string& path, const std::atomic<bool>& stop);

// The file's bytes as the value of a cell that holds `current`, in a column of type `typeName`:
// bytes for a BLOB column; for a text column its text as it stands (bytes when it is not UTF-8, for
// the database to take or refuse); for a number or truth column the text read as typing it is.
// `stop` is asked between pieces; a stop gives NULL. Throws Failure.
dbclient::Value readValueFile(const std::string& path, const dbclient::Value& current,
                              const std::string& typeName, const std::atomic<bool>& stop);

// Whether the bytes are well-formed UTF-8.
bool isUtf8(const unsigned char* data, std::size_t size);

}  // namespace grid
