// The texts a grid cell shows and edits for a database value, however long the value is.
#pragma once

#include <QString>
#include <QStringView>
#include <string>

#include "dbclient/value.h"

namespace gridtext {

// What the cell draws: the value up to its first line break, and no more than kShownCharacters
// of it, with "…" when cut, so that painting never lays out a long value whole.
inline constexpr int kShownCharacters = 256;
QString shownText(const dbclient::Value& value);

// What the cell's editor starts with: the whole value; bytes in hexadecimal, 64 to a line (more
// for a value of over 128 KB, up to 4,096).
QString editText(const dbclient::Value& value);

// An edit's text in UTF-8, made straight into its string: no interim copy of a large value.
std::string utf8Text(QStringView text);

}  // namespace gridtext
