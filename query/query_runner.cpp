/*
 * Runs a list of statement spans through the current database connection and gathers the outcome
 * into one result. Each span is cut from the editor's text and executed; rows go to the main
 * window's grid, and other outcomes become a line of report. The first Failure ends the run, and
 * its place is turned from the server's byte offset into a position in the editor. Successful and
 * failed statements alike are queued for the history, which is written later from the event loop.
 */
#include "query/query_runner.h"

#include <QCoreApplication>
#include <QTableView>

#include "dbclient/db_database.h"
#include "failure/current_error.h"
#include "grid/data_control.h"
#include "grid/record_grid.h"
#include "login/recent_databases.h"
#include "mainwindow/frmMain_2.h"
#include "query/query_history.h"
#include "state/shared_state.h"

namespace query {

namespace {

// The server counts bytes of the UTF-8 text it was sent; the editor counts UTF-16 characters.
qsizetype editorPosition(const QString& statement, std::int64_t bytes) {
    if (bytes < 0) return -1;
    // In "SELECT 'é' x" the x stands at byte 12 but at character 11, since é takes two bytes.
    // Decoding the first 12 bytes and counting the result gives 11. An offset past the end gives
    // the length of the statement.
    const QByteArray utf8 = statement.toUtf8();
    return QString::fromUtf8(utf8.left(static_cast<qsizetype>(bytes))).size();
}

void showRows(frmMain_2& window, const std::string& sql) {
    // The rows shown so far are left: their current record's edits are written first.
    auto* grid = qobject_cast<RecordGrid*>(window.DBGrid1);
    // An open cell editor holds text the record does not have yet, so it is committed before the
    // record's edits are written.
    if (grid) grid->commitOpenEditor();
    window.VEXDC1->writeCurrentEdits();
    Module1::CurrentDatabase->setFirstReadRows(grid ? grid->firstReadRows() : 0);
    // Opened into a local first: if this throws, the current record set and the grid's binding are
    // not replaced.
    std::shared_ptr<dbclient::RecordSet> opened = Module1::CurrentDatabase->OpenRecordSet(sql, 0);
    Module1::CurrentRecordSet = std::move(opened);
    window.VEXDC1->setBoundRecordSet(Module1::CurrentRecordSet);
    window.DBGrid1->setVisible(true);
    window.VEXDC1->setVisible(true);
    const QModelIndex first = window.DBGrid1->model()->index(0, 0);
    // An empty result has no valid first index, and the current cell is then not set.
    if (first.isValid()) window.DBGrid1->setCurrentIndex(first);
}

// Written once the window has shown what the statement did: the file is no part of the wait.
void remember(const QString& statement) {
    // The database name is copied now, so the statement goes to the history of the database it ran
    // on even if the sign-in changes before the queued call runs.
    QMetaObject::invokeMethod(
        qApp,
        [statement, database = login::currentSignIn().database] {
            try {
                QueryHistory(database).add(statement);
            } catch (const Failure&) {
                // The history only saves typing; a file that cannot be written must not stop the work.
            }
        },
        Qt::QueuedConnection);
}

}  // namespace

RunResult runStatements(frmMain_2& window, const QString& text, const std::vector<StatementSpan>& spans) {
    RunResult result;
    const int count = static_cast<int>(spans.size());
    for (int i = 0; i < count; ++i) {
        const QString statement = spans[i].text(text);
        const std::string sql = statement.toStdString();
        const QString which = count > 1 ? QStringLiteral("Statement %1 of %2").arg(i + 1).arg(count)
                                        : QStringLiteral("The statement");
        try {
            // Thrown inside the try, so a missing connection is reported like any other failed
            // statement.
            if (!Module1::CurrentDatabase) throw failures::missingObject();
            const dbclient::StatementOutcome outcome = Module1::CurrentDatabase->Execute(sql);
            if (outcome.returnsRows) {
                showRows(window, sql);
                result.report = which + QStringLiteral(": its rows are in the grid");
            } else if (outcome.rowsChanged < 0) {
                result.report = which + QStringLiteral(": done");
            } else {
                result.report = which + QStringLiteral(": %1 %2 changed")
                                            .arg(outcome.rowsChanged)
                                            .arg(outcome.rowsChanged == 1 ? QStringLiteral("row")
                                                                          : QStringLiteral("rows"));
            }
            // Counted after the rows are shown: a statement whose rows could not be opened counts
            // as failed.
            ++result.ran;
            remember(statement);
        } catch (const Failure& failure) {
            CurrentError::set(failure);
            remember(statement);
            result.failed = i;
            result.report = which + QStringLiteral(" failed: ") + QString::fromStdString(failure.message);
            if (const auto* refused = dynamic_cast<const dbclient::StatementFailure*>(&failure)) {
                const qsizetype at = editorPosition(statement, refused->position);
                // The offset is relative to the statement: a span beginning at 20 with the failure
                // at 11 gives 31 in the editor.
                if (at >= 0) result.errorPosition = spans[i].begin + at;
            }
            // Without a place from the server, the start of the failed statement is used.
            if (result.errorPosition < 0) result.errorPosition = spans[i].begin;
            return result;
        }
    }
    return result;
}

}  // namespace query
