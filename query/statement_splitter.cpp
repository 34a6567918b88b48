/*
 * Splits SQL text in one pass that steps over comments, quoted text and dollar-quoted bodies as
 * units, so a semicolon inside them does not cut. What is neither white space nor comment is
 * noted, and the noted range becomes a span at the next semicolon or at the end of the text.
 * Finding the statement under a cursor splits the whole text again and picks from the ordered
 * spans.
 */
#include "query/statement_splitter.h"

namespace query {

namespace {

bool isTagCharacter(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// At a "$tag$" (or "$$"): its length; 0 when the "$" starts no dollar quote ($1 is a parameter).
qsizetype dollarTag(const QString& sql, qsizetype at) {
    qsizetype i = at + 1;
    if (i < sql.size() && sql[i].isDigit()) return 0;
    while (i < sql.size() && isTagCharacter(sql[i])) ++i;
    // The length counts both dollar signs: "$$" gives 2 and "$fn$" gives 4.
    return i < sql.size() && sql[i] == QLatin1Char('$') ? i - at + 1 : 0;
}

}  // namespace

std::vector<StatementSpan> splitStatements(const QString& sql) {
    std::vector<StatementSpan> spans;
    bool meaningful = false;  // anything but white space and comments since `start`
    qsizetype firstMeaningful = 0;
    qsizetype lastMeaningful = 0;
    // Comments are not noted, so those before or after a statement fall outside its span while
    // those in its middle stay in. For "-- x", a new line and "SELECT 1; ;" the result is one span
    // from 5 to 13.
    const auto note = [&](qsizetype from, qsizetype to) {
        if (!meaningful) firstMeaningful = from;
        meaningful = true;
        lastMeaningful = to;
    };
    const auto close = [&] {
        if (meaningful) spans.push_back({firstMeaningful, lastMeaningful});
        meaningful = false;
    };
    qsizetype i = 0;
    const qsizetype n = sql.size();
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n')) ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype endComment = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = endComment < 0 ? n : endComment + 2;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            const qsizetype from = i++;
            while (i < n) {
                if (sql[i] == QLatin1Char('\\') && c == QLatin1Char('\'') && i + 1 < n) {
                    i += 2;  // MariaDB's escapes; in the other dialects a backslash never ends a string
                    continue;
                }
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;  // a doubled quote stands for itself
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // An unclosed quote leaves i at n, and the cap keeps the span within the text.
            i = std::min(n, i + 1);
            note(from, i);
        } else if (c == QLatin1Char('$') && (i == 0 || !isTagCharacter(sql[i - 1])) &&
                   dollarTag(sql, i) > 0) {
            const qsizetype length = dollarTag(sql, i);
            const QString tag = sql.mid(i, length);
            // The body ends at the same tag, so a $b$ within $a$ ... $a$ is plain text. Without a
            // closing tag the rest of the text belongs to the statement.
            const qsizetype closing = sql.indexOf(tag, i + length);
            const qsizetype from = i;
            i = closing < 0 ? n : closing + length;
            note(from, i);
        } else if (c == QLatin1Char(';')) {
            close();
            ++i;
        } else if (c.isSpace()) {
            ++i;
        } else {
            note(i, i + 1);
            ++i;
        }
    }
    close();
    return spans;
}

std::optional<StatementSpan> statementAt(const QString& sql, qsizetype position) {
    const std::vector<StatementSpan> spans = splitStatements(sql);
    if (spans.empty()) return std::nullopt;
    std::optional<StatementSpan> before;
    for (const StatementSpan& span : spans) {
        // The end counts as inside, so a cursor right after the last character still finds its
        // statement. In "a; b" position 1 gives a and position 3 gives b.
        if (position >= span.begin && position <= span.end) return span;
        // Later spans overwrite earlier ones, leaving the nearest that ends before the cursor:
        // position 2 in "a; b" gives a.
        if (span.end <= position) before = span;
    }
    return before ? before : spans.front();
}

}  // namespace query
