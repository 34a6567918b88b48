#include "query/frmQuery.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "login/recent_databases.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "platform/open_windows.h"
#include "query/query_history.h"
#include "query/query_runner.h"
#include "query/sql_highlighter.h"
#include "query/statement_splitter.h"

namespace query {

frmQuery::frmQuery(frmMain_2& window) : QWidget(&window, Qt::Window), window_(window) {
    setObjectName(QStringLiteral("frmQuery"));
    setWindowTitle(QStringLiteral("Run SQL"));
    resize(640, 420);

    txtSql = new QPlainTextEdit(this);
    txtSql->setObjectName(QStringLiteral("txtSql"));
    txtSql->setAccessibleName(QStringLiteral("SQL"));
    txtSql->setLineWrapMode(QPlainTextEdit::NoWrap);
    highlighter = new SqlHighlighter(txtSql->document());
    cmdRun = new QPushButton(QStringLiteral("&Run"), this);
    cmdRun->setObjectName(QStringLiteral("cmdRun"));
    cmdRun->setToolTip(QStringLiteral("Runs the statement under the cursor, or the selection (Ctrl+Enter)"));
    cmdRunAll = new QPushButton(QStringLiteral("Run &All"), this);
    cmdRunAll->setObjectName(QStringLiteral("cmdRunAll"));
    cboHistory = new QComboBox(this);
    cboHistory->setObjectName(QStringLiteral("cboHistory"));
    cboHistory->setAccessibleName(QStringLiteral("History"));
    cboHistory->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cboHistory->setMinimumContentsLength(20);
    lblResult = new QLabel(this);
    lblResult->setObjectName(QStringLiteral("lblResult"));
    lblResult->setAccessibleName(QStringLiteral("Result"));
    lblResult->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdRun);
    buttons->addWidget(cmdRunAll);
    buttons->addWidget(cboHistory, 1);
    auto* column = new QVBoxLayout(this);
    column->addWidget(txtSql, 1);
    column->addLayout(buttons);
    column->addWidget(lblResult);

    // Ctrl+Enter runs; the editor would take it for a new line.
    txtSql->installEventFilter(this);
    connect(cmdRun, &QPushButton::clicked, this, &frmQuery::runCurrent);
    connect(cmdRunAll, &QPushButton::clicked, this, &frmQuery::runAll);
    connect(cboHistory, &QComboBox::activated, this, [this](int index) {
        if (index > 0) txtSql->setPlainText(cboHistory->itemText(index));
    });

    // Closing the main window closes this one first, as it does every other window.
    platform::OpenWindows::add(this);
}

frmQuery::~frmQuery() = default;

bool frmQuery::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txtSql && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers().testFlag(Qt::ControlModifier)) {
            runCurrent();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmQuery::showEvent(QShowEvent* event) {
    fillHistory();
    QWidget::showEvent(event);
}

void frmQuery::fillHistory() {
    cboHistory->clear();
    cboHistory->addItem(QStringLiteral("History"));
    const QStringList statements = QueryHistory(login::currentSignIn().database).statements();
    for (auto it = statements.crbegin(); it != statements.crend(); ++it) cboHistory->addItem(*it);
}

void frmQuery::runCurrent() {
    const QString text = txtSql->toPlainText();
    const QTextCursor cursor = txtSql->textCursor();
    if (cursor.hasSelection()) {
        const qsizetype start = cursor.selectionStart();
        std::vector<StatementSpan> spans = splitStatements(text.mid(start, cursor.selectionEnd() - start));
        for (StatementSpan& span : spans) {
            span.begin += start;
            span.end += start;
        }
        run(spans);
        return;
    }
    if (const auto span = statementAt(text, cursor.position())) run({*span});
}

void frmQuery::runAll() {
    run(splitStatements(txtSql->toPlainText()));
}

void frmQuery::run(const std::vector<StatementSpan>& spans) {
    if (spans.empty()) return;
    const RunResult result = runStatements(window_, txtSql->toPlainText(), spans);
    lblResult->setText(result.report);
    // After the statements' history is written, which waits for the window to have shown their work.
    QMetaObject::invokeMethod(this, &frmQuery::fillHistory, Qt::QueuedConnection);
    if (result.failed < 0) return;
    if (result.errorPosition >= 0) {
        QTextCursor cursor = txtSql->textCursor();
        cursor.setPosition(
            static_cast<int>(std::min<qsizetype>(result.errorPosition, txtSql->toPlainText().size())));
        txtSql->setTextCursor(cursor);
    }
    platform::dialogs().messageBox(result.report.toStdString());
    txtSql->setFocus();
}

}  // namespace query
