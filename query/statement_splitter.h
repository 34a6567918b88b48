// Cuts SQL text into its statements at the semicolons that stand outside quotes, comments and
// dollar quotes.
#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace query {

struct StatementSpan {
    qsizetype begin = 0;  // first character of the statement (white space before it left out)
    qsizetype end = 0;    // one past its last character, the semicolon left out
    QString text(const QString& sql) const { return sql.mid(begin, end - begin); }
};

// Statements that hold only white space and comments are left out.
std::vector<StatementSpan> splitStatements(const QString& sql);

// The statement the cursor at `position` is in or, between statements, the one just before it
// (else the next one); none in an empty text.
std::optional<StatementSpan> statementAt(const QString& sql, qsizetype position);

}  // namespace query
