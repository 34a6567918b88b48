// Turning the text typed into a grid cell into a database value.
#pragma once

#include <string>

#include "dbclient/value.h"

namespace dbclient::qt {

// `current` is the cell's value before the edit and `typeName` its column's declared type; the
// value keeps the cell's kind where the text allows it and is text otherwise, so that the
// database (not the grid) decides what an odd entry means. An empty entry leaves a NULL cell NULL,
// makes a text cell the empty text and any other cell NULL. Bytes may be typed in lines.
Value valueFromEdit(std::string text, const Value& current, const std::string& typeName);

// How an edit of a cell is read: by the kind of its value, or for a NULL by its column's declared
// type (exact decimals and dates are text).
enum class EditKind { Text, Integer, Real, Truth, Bytes };
EditKind editKind(const Value& current, const std::string& typeName);

}  // namespace dbclient::qt
