// What a filter box's text asks for: a plain text is "contains"; =v, <>v, <v, <=v, >v, >=v, a..b,
// NULL and NOT NULL mean what they say. The values stay values: they are bound, never SQL.
#pragma once

#include <optional>
#include <string>

#include "dbclient/row_view.h"

namespace grid {

// Nothing for a blank text. `column` is the filtered column's index.
std::optional<dbclient::ColumnFilter> parseFilterText(const std::string& text, int column);

}  // namespace grid
