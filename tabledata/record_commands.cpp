#include "tabledata/record_commands.h"

#include <QTableView>
#include <limits>

#include "dbclient/db_database.h"
#include "failure/current_error.h"
#include "grid/data_control.h"
#include "grid/record_grid.h"
#include "grid/record_set_model.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"

namespace tabledata {

namespace {

void showFailure() {
    platform::dialogs().messageBox(CurrentError::text());
}

template <class Body>
void run(Body&& body) {
    withHandler(std::forward<Body>(body), showFailure);
}

// A command pressed while a cell's editor is open works on what was typed there.
void takeEditorValue(frmMain_2& window) {
    if (auto* grid = qobject_cast<RecordGrid*>(window.DBGrid1)) grid->commitOpenEditor();
}

// The grid shows what the record set now holds, keeping the user's place where that row still exists.
void redisplay(frmMain_2& window) {
    const QModelIndex before = window.DBGrid1->currentIndex();
    RecordSetModel* model = window.VEXDC1->model();
    model->reload();
    const int rows = model->rowCount();
    // With row 9 current and 5 rows left, min(9, 4) picks row 4, the new last row; with no rows
    // left nothing is selected.
    if (before.isValid() && rows > 0)
        window.DBGrid1->setCurrentIndex(model->index(std::min(before.row(), rows - 1), before.column()));
}

}  // namespace

std::int16_t steppedUp(std::int16_t value) {
    // Tested before the sum, which is an int: 32767 + 1 gives 32768 there, and the cast would make
    // it -32768.
    if (value == std::numeric_limits<std::int16_t>::max()) throw failures::overflow();
    return static_cast<std::int16_t>(value + 1);
}

std::int16_t pendingRowsProperty(const frmMain_2& window) {
    const int rows = window.VEXDC1->model()->pendingNewRows();
    if (rows > std::numeric_limits<std::int16_t>::max()) throw failures::overflow();
    return static_cast<std::int16_t>(rows);
}

void setPendingRowsProperty(frmMain_2& window, std::int16_t rows) {
    RecordSetModel* model = window.VEXDC1->model();
    model->setPendingNewRows(rows);
    // The newest empty row, at the end, is where the user types next.
    const int last = model->rowCount() - 1;
    if (rows > 0 && last >= 0) {
        // Without a current cell column() is -1, so the cursor goes to column 0.
        const int column = std::max(0, window.DBGrid1->currentIndex().column());
        window.DBGrid1->setCurrentIndex(model->index(last, column));
    }
}

void Cmd_insert_Click(frmMain_2& window) {
    takeEditorValue(window);
    run([&] {
        const std::int16_t rows = pendingRowsProperty(window);
        setPendingRowsProperty(window, steppedUp(rows));
        window.DBGrid1->viewport()->update();
    });
}

void CMD_Del_Click(frmMain_2& window) {
    takeEditorValue(window);
    bool changed = false;
    run([&] {
        window.VEXDC1->BoundRecordSet()->Delete();
        changed = true;
        window.VEXDC1->BoundRecordSet()->Refresh();
    });
    if (changed) redisplay(window);
}

void CMD_upd_Click(frmMain_2& window) {
    takeEditorValue(window);
    bool changed = false;
    run([&] {
        window.VEXDC1->BoundRecordSet()->Update();
        changed = true;
        window.VEXDC1->BoundRecordSet()->Refresh();
    });
    if (changed) redisplay(window);
}

void CMD_Ref_Click(frmMain_2& window) {
    takeEditorValue(window);
    bool bound = false;
    run([&] {
        const auto recordSet = window.VEXDC1->BoundRecordSet();
        bound = true;
        recordSet->Refresh();
    });
    if (bound) redisplay(window);
}

void CMD_Sub_Click(frmMain_2& window) {
    takeEditorValue(window);
    run([&] { window.VEXDC1->BoundDatabase()->BeginTrans(); });
}

void Cmd_Cmt_Click(frmMain_2& window) {
    takeEditorValue(window);
    bool endedRefused = false;
    run([&] {
        const auto database = window.VEXDC1->BoundDatabase();
        const bool wasOpen = database->transactionState() == dbclient::TransactionState::Open;
        try {
            database->CommitTrans();
        } catch (const Failure&) {
            endedRefused = wasOpen && database->transactionState() != dbclient::TransactionState::Open;
            throw;
        }
    });
    // The server refused the COMMIT and rolled the transaction back: the rows shown may hold what it
    // took back, and an edit of them would be refused as if someone else had changed them.
    if (endedRefused) {
        run([&] { window.VEXDC1->BoundRecordSet()->Refresh(); });
        redisplay(window);
    }
}

void Cmd_RBK_Click(frmMain_2& window) {
    takeEditorValue(window);
    run([&] { window.VEXDC1->BoundDatabase()->Rollback(); });
}

}  // namespace tabledata
