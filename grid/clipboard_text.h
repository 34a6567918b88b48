// Cells as spreadsheets exchange them: tab-separated text (a value holding a tab, a line break or
// a quote is quoted, its quotes doubled) and an HTML table. An absent value is an empty cell.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace grid {

using CellBlock = std::vector<std::vector<std::optional<QString>>>;  // rows of cells; nullopt: NULL

QString toTabSeparated(const CellBlock& cells);
QString toHtmlTable(const CellBlock& cells);
// Rows of cells from tab-separated text; a line break at the very end ends the last row.
std::vector<std::vector<QString>> fromTabSeparated(const QString& text);

}  // namespace grid
