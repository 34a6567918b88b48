/*
 * Colours SQL one line at a time, as QSyntaxHighlighter calls for each text block. A line first
 * finishes a comment or string left open by the line before, then a single scan from left to right
 * picks out comments, strings, numbers and words. Each token is consumed whole, so nothing inside
 * a comment or single-quoted string is taken for a keyword. The block state carries an unclosed
 * token to the next line, and Qt highlights that line again when the state changes.
 */
#include "query/sql_highlighter.h"

#include <QSet>

namespace query {

namespace {

// A block that ends inside a comment or a string hands it on to the next line.
enum BlockState { Plain = -1, InComment = 1, InSingleQuote = 2 };

// Built once, on the first call, and shared by later ones. The words are in upper case, so a
// lookup must convert its text first.
const QSet<QString>& keywords() {
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const char* word :
             {"ADD",     "ALL",    "ALTER",    "AND",     "AS",         "ASC",       "BEGIN",    "BETWEEN",
              "BY",      "CASE",   "CHECK",    "COMMIT",  "CREATE",     "CROSS",     "DATABASE", "DEFAULT",
              "DELETE",  "DESC",   "DISTINCT", "DROP",    "ELSE",       "END",       "EXCEPT",   "EXISTS",
              "EXPLAIN", "FALSE",  "FOREIGN",  "FROM",    "FULL",       "FUNCTION",  "GROUP",    "HAVING",
              "IN",      "INDEX",  "INNER",    "INSERT",  "INTERSECT",  "INTO",      "IS",       "JOIN",
              "KEY",     "LEFT",   "LIKE",     "LIMIT",   "NOT",        "NULL",      "OFFSET",   "ON",
              "OR",      "ORDER",  "OUTER",    "PRIMARY", "REFERENCES", "RETURNING", "RIGHT",    "ROLLBACK",
              "SCHEMA",  "SELECT", "SET",      "TABLE",   "THEN",       "TRUE",      "UNION",    "UNIQUE",
              "UPDATE",  "USING",  "VALUES",   "VIEW",    "WHEN",       "WHERE",     "WITH"})
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return words;
}

}  // namespace

SqlHighlighter::SqlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {
    keywordFormat.setForeground(QColor(0, 0, 160));
    keywordFormat.setFontWeight(QFont::Bold);
    stringFormat.setForeground(QColor(160, 0, 0));
    numberFormat.setForeground(QColor(0, 128, 128));
    commentFormat.setForeground(QColor(0, 128, 0));
    commentFormat.setFontItalic(true);
}

void SqlHighlighter::highlightBlock(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    // A block keeps its state between passes. Without this reset, a line whose comment has since
    // been closed would still pass InComment on.
    setCurrentBlockState(Plain);
    if (previousBlockState() == InComment || previousBlockState() == InSingleQuote) {
        const bool comment = previousBlockState() == InComment;
        const qsizetype close =
            comment ? text.indexOf(QStringLiteral("*/")) : text.indexOf(QLatin1Char('\''));
        if (close < 0) {
            setFormat(0, static_cast<int>(n), comment ? commentFormat : stringFormat);
            // Passes the same state on, so a comment or string can span many lines, empty ones
            // included.
            setCurrentBlockState(previousBlockState());
            return;
        }
        // The scan resumes after the closing mark, two characters for a comment and one for a
        // quote. If that quote was the first of a doubled pair, the second opens a new string
        // below and the colour carries on.
        i = close + (comment ? 2 : 1);
        setFormat(0, static_cast<int>(i), comment ? commentFormat : stringFormat);
    }
    while (i < n) {
        const QChar c = text[i];
        if (c == QLatin1Char('-') && i + 1 < n && text[i + 1] == QLatin1Char('-')) {
            // The rest of the line is comment, and the state stays Plain because such a comment
            // ends with its line.
            setFormat(static_cast<int>(i), static_cast<int>(n - i), commentFormat);
            return;
        }
        if (c == QLatin1Char('/') && i + 1 < n && text[i + 1] == QLatin1Char('*')) {
            const qsizetype close = text.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype end = close < 0 ? n : close + 2;
            setFormat(static_cast<int>(i), static_cast<int>(end - i), commentFormat);
            if (close < 0) setCurrentBlockState(InComment);
            i = end;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            // Stops at a quote that is not followed by another. In 'it''s' the pair at 3 and 4 is
            // stepped over as one, and j stops at the last quote, 6.
            while (j < n &&
                   !(text[j] == QLatin1Char('\'') && (j + 1 >= n || text[j + 1] != QLatin1Char('\''))))
                j += text[j] == QLatin1Char('\'') ? 2 : 1;
            const qsizetype end = j < n ? j + 1 : n;
            setFormat(static_cast<int>(i), static_cast<int>(end - i), stringFormat);
            // Reaching the end of the line without a closing quote leaves the string open for the
            // next one.
            if (j >= n) setCurrentBlockState(InSingleQuote);
            i = end;
            continue;
        }
        if (c.isDigit()) {
            // Digits inside a name such as t1 do not get here, as the word branch consumes them
            // with the name.
            qsizetype j = i;
            while (j < n && (text[j].isDigit() || text[j] == QLatin1Char('.'))) ++j;
            setFormat(static_cast<int>(i), static_cast<int>(j - i), numberFormat);
            i = j;
            continue;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i;
            while (j < n &&
                   (text[j].isLetterOrNumber() || text[j] == QLatin1Char('_') || text[j] == QLatin1Char('$')))
                ++j;
            // The whole word is looked up, in any case: "order" is coloured, but "order_id" is
            // not, since the underscore belongs to the word.
            if (keywords().contains(text.mid(i, j - i).toUpper()))
                setFormat(static_cast<int>(i), static_cast<int>(j - i), keywordFormat);
            i = j;
            continue;
        }
        ++i;
    }
}

}  // namespace query
