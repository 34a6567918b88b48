// The query window: an editor for SQL on the main window's connection, with its history.
#pragma once

#include <QWidget>
#include <vector>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class frmMain_2;

namespace query {

class SqlHighlighter;
struct StatementSpan;

class frmQuery : public QWidget {
    Q_OBJECT

  public:
    explicit frmQuery(frmMain_2& window);
    ~frmQuery() override;

    QPlainTextEdit* txtSql = nullptr;
    QPushButton* cmdRun = nullptr;     // the statement under the cursor, or the selection (Ctrl+Enter)
    QPushButton* cmdRunAll = nullptr;  // every statement, in order, up to the first failure
    QComboBox* cboHistory = nullptr;   // the statements run lately on this database, newest first
    QLabel* lblResult = nullptr;       // what the last run did
    SqlHighlighter* highlighter = nullptr;

    void runCurrent();
    void runAll();

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void run(const std::vector<StatementSpan>& spans);
    void fillHistory();

    frmMain_2& window_;
};

}  // namespace query
