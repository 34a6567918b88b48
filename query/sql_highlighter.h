// Colours the SQL in the query window: keywords, strings, numbers and comments.
#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

namespace query {

class SqlHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

  public:
    explicit SqlHighlighter(QTextDocument* document);

    // The formats, for tests that read what a piece of text was given.
    QTextCharFormat keywordFormat, stringFormat, numberFormat, commentFormat;

  protected:
    void highlightBlock(const QString& text) override;
};

}  // namespace query
