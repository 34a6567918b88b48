/*
 * Builds tab-separated text and an HTML table from a block of cells, and splits tab-separated text
 * into rows again. The writer quotes by the same rules the reader undoes, so a tab or a line break
 * inside a value survives the round trip. An absent value does not: it is written as an empty cell
 * and read back as an empty string.
 */
#include "grid/clipboard_text.h"

namespace grid {

namespace {

// The quotes inside are doubled before the outer pair is added, so that the outer two stay single:
// a"b becomes "a""b".
QString quotedIfNeeded(const QString& value) {
    const bool needs = value.contains(QLatin1Char('\t')) || value.contains(QLatin1Char('\n')) ||
                       value.contains(QLatin1Char('\r')) || value.contains(QLatin1Char('"'));
    if (!needs) return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

QString toTabSeparated(const CellBlock& cells) {
    QString text;
    for (const auto& row : cells) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i) text += QLatin1Char('\t');
            if (row[i]) text += quotedIfNeeded(*row[i]);
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

QString toHtmlTable(const CellBlock& cells) {
    QString html = QStringLiteral("<table>");
    for (const auto& row : cells) {
        html += QStringLiteral("<tr>");
        for (const auto& cell : row) {
            QString escaped = cell ? cell->toHtmlEscaped() : QString();
            // Comes after the escaping, which would otherwise turn the break tag itself into
            // visible text.
            escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
            html += QStringLiteral("<td>") + escaped + QStringLiteral("</td>");
        }
        html += QStringLiteral("</tr>");
    }
    return html + QStringLiteral("</table>");
}

std::vector<std::vector<QString>> fromTabSeparated(const QString& text) {
    std::vector<std::vector<QString>> rows;
    std::vector<QString> row;
    QString cell;
    bool quoted = false;  // inside a quoted value
    bool cellStarted = false;
    const auto endCell = [&] {
        row.push_back(cell);
        cell.clear();
        cellStarted = false;
    };
    const auto endRow = [&] {
        endCell();
        rows.push_back(std::move(row));
        row.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"')) {
                if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                    cell += c;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        // A quote opens a quoted value only as the first character of a cell; further on it is
        // plain text, so 5" stays 5".
        if (c == QLatin1Char('"') && !cellStarted) {
            quoted = true;
            cellStarted = true;
        } else if (c == QLatin1Char('\t')) {
            endCell();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            // "\r\n" is one line break: without the skip its "\n" would add a row with one empty
            // cell.
            if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) ++i;
            endRow();
        } else {
            cell += c;
            cellStarted = true;
        }
    }
    // Closes a last row that has no line break after it: "a\t" gives two cells, the second empty.
    // After "a\r\n" nothing is left over, so no empty row follows.
    if (cellStarted || !row.empty() || !cell.isEmpty()) endRow();
    return rows;
}

}  // namespace grid
