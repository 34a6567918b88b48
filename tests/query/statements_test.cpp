// Cutting SQL text into statements, the history's length, and the highlighter's colours.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

#include "query/query_history.h"
#include "query/sql_highlighter.h"
#include "query/statement_splitter.h"

namespace {

// Each span reads its text out of the SQL it was cut from, so both calls get the same string.
// Plain strings let one EXPECT_EQ check count, order and content.
QStringList statementsOf(const QString& sql) {
    QStringList out;
    for (const query::StatementSpan& span : query::splitStatements(sql)) out << span.text(sql);
    return out;
}

TEST(SplitStatements, SemicolonsInsideQuotesCommentsAndDollarQuotesCutNothing) {
    struct Case {
        const char* sql;
        QStringList statements;
    };
    // The expected text drops the semicolon, and the blanks and comments at either end, but keeps
    // a comment inside the statement. A different tag does not close a dollar quote, `$1` opens
    // none, a backslash escapes the quote after it, and an unclosed quote runs to the end of the
    // text.
    const Case cases[] = {
        {"select 1; select 2;", {"select 1", "select 2"}},
        {"  select 1  ;\n\n  ", {"select 1"}},
        {"select 'a;b'; select \"c;d\"", {"select 'a;b'", "select \"c;d\""}},
        {"select 'it''s; here'; x", {"select 'it''s; here'", "x"}},
        {"select `a;b` from t", {"select `a;b` from t"}},
        {"select 1 -- no; cut\n; select 2", {"select 1", "select 2"}},
        {"select /* a; b */ 1; /* only; a comment */ ; -- and this;", {"select /* a; b */ 1"}},
        {"create function f() returns int as $$ begin return 1; end; $$ language plpgsql; select f()",
         {"create function f() returns int as $$ begin return 1; end; $$ language plpgsql", "select f()"}},
        {"select $tag$ a; $$ b; $tag$; select $1", {"select $tag$ a; $$ b; $tag$", "select $1"}},
        {"select 'a\\'; b'; c", {"select 'a\\'; b'", "c"}},
        {"select 'never closed; select 2", {"select 'never closed; select 2"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(statementsOf(QString::fromUtf8(c.sql)), c.statements);
    }
}

TEST(SplitStatements, TheStatementUnderTheCursor) {
    // "select 1" fills positions 0 to 7, its semicolon is at 8, the newlines are at 9 and 10, and
    // "select 2" starts at 11.
    const QString sql = QStringLiteral("select 1;\n\nselect 2;  select 3");
    // Dereferences the result, so it suits only positions that have a statement; the case with
    // none calls statementAt itself.
    const auto at = [&](qsizetype position) { return query::statementAt(sql, position)->text(sql); };
    EXPECT_EQ(at(0), "select 1");
    EXPECT_EQ(at(8), "select 1") << "right before the semicolon";
    EXPECT_EQ(at(10), "select 1") << "between statements: the one before";
    EXPECT_EQ(at(sql.indexOf("2")), "select 2");
    // One past the last character, where the cursor stands at the end of the text.
    EXPECT_EQ(at(sql.size()), "select 3");
    EXPECT_FALSE(query::statementAt(QStringLiteral("  -- nothing"), 3));
}

TEST(QueryHistory, KeepsTheLastTwoHundredOnceEach) {
    query::QueryHistory history(QStringLiteral("history-length-test"));
    for (int i = 0; i < 205; ++i) history.add(QStringLiteral("select %1").arg(i));
    // The first 205 additions leave 5 to 204. Repeating 100 must remove its old entry before the
    // limit is applied: 199 and one make 200, and "select 5" stays in front.
    history.add(QStringLiteral("select 100"));
    // Opened while the first object is still alive, so the entries must be readable by then
    // without waiting for its destructor.
    const query::QueryHistory again(QStringLiteral("history-length-test"));
    // Stops the test here on a wrong size, since front() and back() need a list that is not empty.
    ASSERT_EQ(again.statements().size(), 200);
    EXPECT_EQ(again.statements().front(), "select 5");
    EXPECT_EQ(again.statements().back(), "select 100");
    EXPECT_EQ(again.statements().count("select 100"), 1);
    EXPECT_TRUE(query::QueryHistory(QStringLiteral("another database")).statements().isEmpty());
}

TEST(SqlHighlighter, ColoursKeywordsStringsNumbersAndComments) {
    QPlainTextEdit editor;
    QTextDocument& document = *editor.document();
    query::SqlHighlighter highlighter(&document);
    editor.setPlainText(QStringLiteral("SELECT 'x;y', 42 FROM t -- note\n/* two\nlines */ where"));
    // Called directly so that the formats are in place before the lookups, without waiting for an
    // event loop.
    highlighter.rehighlight();
    // The colour a character was given; black for a name.
    const auto formatAt = [&](int block, int column) {
        // A syntax highlighter puts its colours in each block's layout, not in the document's own
        // character formats, so they are looked up there.
        for (const QTextLayout::FormatRange& range : document.findBlockByNumber(block).layout()->formats())
            if (column >= range.start && column < range.start + range.length)
                return range.format.foreground().color();
        return QColor(Qt::black);
    };
    EXPECT_EQ(formatAt(0, 0), highlighter.keywordFormat.foreground().color());
    EXPECT_EQ(formatAt(0, 8), highlighter.stringFormat.foreground().color());
    EXPECT_EQ(formatAt(0, 14), highlighter.numberFormat.foreground().color());
    EXPECT_EQ(formatAt(0, 17), highlighter.keywordFormat.foreground().color());
    EXPECT_EQ(formatAt(0, 22), QColor(Qt::black)) << "a name";
    EXPECT_EQ(formatAt(0, 26), highlighter.commentFormat.foreground().color());
    // Blocks are highlighted one at a time, so the open comment has to be carried from block 1
    // into block 2.
    EXPECT_EQ(formatAt(2, 2), highlighter.commentFormat.foreground().color()) << "a comment over two lines";
    EXPECT_EQ(formatAt(2, 10), highlighter.keywordFormat.foreground().color());
}

}  // namespace
