/*
 * Carries out the commands that act on the grid's current cell. Each command runs its body in
 * guarded, so a Failure ends there, and takes a Cell from currentCell, which first commits an open
 * editor. Saving and loading do their file work through withRows and share a stop flag with it.
 * Changes to a value go through the model's editCell, while sorting and filtering go through the
 * row view and the filter header.
 */
#include "tabledata/cell_commands.h"

#include <QAction>
#include <QFileDialog>
#include <QTableView>
#include <atomic>
#include <memory>

#include "failure/current_error.h"
#include "grid/data_control.h"
#include "grid/filter_header.h"
#include "grid/image_viewer.h"
#include "grid/record_grid.h"
#include "grid/record_set_model.h"
#include "grid/row_view_control.h"
#include "grid/value_file.h"
#include "grid/value_kind.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "tabledata/row_commands.h"

namespace tabledata {

namespace {

// Longer values are no filter anyone types.
constexpr std::size_t kLongestFilter = 4096;

// The suggested name serves saving only; a load opens without one. Both dialogs return an empty
// string on Cancel, which ends the command without a message.
QString askForFile(QWidget& owner, FileChoice choice, const QString& suggested) {
    if (choice == FileChoice::Save)
        return QFileDialog::getSaveFileName(&owner, QStringLiteral("Save Value As"), suggested);
    return QFileDialog::getOpenFileName(&owner, QStringLiteral("Load Value From"));
}

// A function-local static: it is built on first use, and the returned reference lets
// installValueFileChooser replace it in place.
ValueFileChooser& fileChooser() {
    static ValueFileChooser chooser = &askForFile;
    return chooser;
}

// A cancelled wait changes nothing and needs no box.
void report(const Failure& failure) {
    // Set before the check for a cancel, so a cancelled wait is still recorded as the current
    // error although no box appears.
    CurrentError::set(failure);
    // Searching backwards from position 0 matches only at the start of the message: "cancelled by
    // the user: x" stays silent, "Load cancelled by the user" gets a box.
    if (failure.message.rfind("cancelled by the user", 0) == 0) return;
    platform::dialogs().messageBox(CurrentError::text());
}

// Only a Failure is caught; an exception of another type still reaches the caller.
template <typename F>
void guarded(F&& step) {
    try {
        step();
    } catch (const Failure& failure) {
        report(failure);
    }
}

// The current cell, after an open editor has handed its text over (the command takes it first).
struct Cell {
    QModelIndex index;
    RecordSetModel* model = nullptr;
    std::shared_ptr<dbclient::RecordSet> records;
    // The record's number as recordRow gives it, not the grid's row number: the two can differ, so
    // the record set is read by this one.
    std::int64_t record = -1;
    int column = -1;

    // A default Cell has an invalid index and no records, so it tests false. value() and
    // columnName() may be called only on a Cell that tests true, since both dereference records.
    explicit operator bool() const { return index.isValid() && records; }
    const dbclient::Value& value() const { return records->row(record).at(static_cast<std::size_t>(column)); }
    const std::string& columnName() const {
        return records->fields().at(static_cast<std::size_t>(column)).name;
    }
};

Cell currentCell(frmMain_2& window) {
    if (auto* grid = qobject_cast<RecordGrid*>(window.DBGrid1)) grid->commitOpenEditor();
    Cell cell;
    cell.model = window.VEXDC1->model();
    cell.index = window.DBGrid1->currentIndex();
    // No current cell, an index from another model or a model without a record set all give the
    // empty Cell, which the commands take as nothing to do.
    if (!cell.index.isValid() || cell.index.model() != cell.model || !cell.model->recordSet()) return {};
    cell.records = cell.model->recordSet();
    cell.record = cell.model->recordRow(cell.index.row());
    cell.column = cell.index.column();
    return cell;
}

// Throws instead of returning a flag, so guarded shows the reason. The load calls it before asking
// for a file, so that nobody picks one in vain.
void refuseReadOnly(const Cell& cell) {
    if (cell.records->isReadOnly())
        throw failures::component("The value was not changed: these rows are read-only");
}

// What the work on the worker shares with the window: a stop that a cancelled wait sets.
using Stop = std::shared_ptr<std::atomic<bool>>;

// The flag is held by shared pointer because work left running may read it after this call and its
// command have ended. It is set on every Failure, not just a cancel; where the work has already
// ended that changes nothing.
template <typename F>
void stoppable(const Stop& stop, F&& step) {
    try {
        step();
    } catch (const Failure&) {
        // A cancelled wait may leave the work running: it stops at its next piece.
        *stop = true;
        // Passed on so that guarded, further out, still decides whether to show it.
        throw;
    }
}

}  // namespace

// An empty function puts the file dialogs back, so the stored chooser is never empty and the
// commands call it without a check.
void installValueFileChooser(ValueFileChooser chooser) {
    fileChooser() = chooser ? std::move(chooser) : ValueFileChooser(&askForFile);
}

void SaveValueAs_Click(frmMain_2& window) {
    guarded([&] {
        const Cell cell = currentCell(window);
        if (!cell) return;
        // Looked at before the dialog opens, so that nobody names a file for a value with no
        // bytes.
        const dbclient::Value& value = cell.value();
        if (dbclient::isNull(value))
            throw failures::component("The value is NULL: there are no bytes to save");
        const QString suggested = QString::fromStdString(grid::suggestedFileName(cell.columnName(), value));
        const std::string path = fileChooser()(window, FileChoice::Save, suggested).toStdString();
        if (path.empty()) return;
        const Stop stop = std::make_shared<std::atomic<bool>>(false);
        // Written where the rows live, from the value they hold: the window's own copy is not copied again.
        stoppable(stop, [&] {
            // The work captures its data by value, since it may outlive this call after a
            // cancelled wait. It finds the value again by record and column in the rows it is
            // handed, and does not use the reference taken above.
            cell.records->withRows(
                "Saving the value to " + path,
                [record = cell.record, column = cell.column, path, stop](dbclient::RecordSet& rows) {
                    grid::writeValueFile(rows.row(record).at(static_cast<std::size_t>(column)), path, *stop);
                },
                false);
        });
    });
}

void LoadValueFrom_Click(frmMain_2& window) {
    guarded([&] {
        const Cell cell = currentCell(window);
        if (!cell) return;
        refuseReadOnly(cell);
        const std::string path = fileChooser()(window, FileChoice::Load, {}).toStdString();
        if (path.empty()) return;
        const Stop stop = std::make_shared<std::atomic<bool>>(false);
        stoppable(stop, [&] {
            cell.model->editCell(cell.index, [&](dbclient::RecordSet& records) {
                records.withRows(
                    "Loading the value from " + path,
                    [column = cell.column, path, stop](dbclient::RecordSet& rows) {
                        const auto at = static_cast<std::size_t>(column);
                        dbclient::Value loaded =
                            grid::readValueFile(path, rows.row(rows.currentRecord()).at(at),
                                                rows.fields().at(at).typeName, *stop);
                        // A stop can arrive during the read. What was read is then dropped and the
                        // field keeps its old value, as it does when readValueFile throws.
                        if (*stop) return;
                        // Moved all the way: a large file is held once here, once where the window reads it.
                        rows.takeField(column, std::move(loaded));
                    },
                    true);
            });
        });
    });
}

void SetToNull_Click(frmMain_2& window) {
    guarded([&] {
        const Cell cell = currentCell(window);
        if (!cell) return;
        refuseReadOnly(cell);
        // Already NULL: no edit is begun for a change that would change nothing.
        if (dbclient::isNull(cell.value())) return;
        cell.model->editCell(cell.index, [column = cell.column](dbclient::RecordSet& records) {
            records.setField(column, dbclient::Null{});
        });
    });
}

void ViewImage_Click(frmMain_2& window) {
    guarded([&] {
        const Cell cell = currentCell(window);
        if (!cell) return;
        // A null image stands for both cases, a value that is no Blob and bytes that decodeImage
        // gives no image for, so one check refuses both.
        const auto* blob = std::get_if<dbclient::Blob>(&cell.value());
        const QImage image = blob ? grid::decodeImage(blob->bytes.data(), blob->bytes.size()) : QImage();
        if (image.isNull()) throw failures::component("The value is no image that can be shown");
        // For a 640 by 480 image in column PHOTO the title reads "PHOTO - 640 x 480".
        const QString title = QStringLiteral("%1 - %2 x %3")
                                  .arg(QString::fromStdString(cell.columnName()))
                                  .arg(image.width())
                                  .arg(image.height());
        auto* viewer = new ImageViewer(image, title, &window);
        viewer->show();
    });
}

void SortByColumn_Click(frmMain_2& window) {
    guarded([&] {
        RowViewControl* rows = rowViewOf(window);
        const Cell cell = currentCell(window);
        if (!cell || !rows || !rows->hasSource()) return;
        rows->cycleSort(cell.column);
    });
}

// Reads the grid's current cell itself and not through currentCell, so that asking, as the menu
// does while it is built, never commits an open editor.
bool filterableValue(frmMain_2& window) {
    const QModelIndex index = window.DBGrid1->currentIndex();
    RecordSetModel* model = window.VEXDC1->model();
    RowViewControl* rows = rowViewOf(window);
    if (!index.isValid() || !model->recordSet() || !rows || !rows->hasSource()) return false;
    // Only a row read from the table has a value a filter can find.
    if (model->recordRow(index.row()) >= model->recordSet()->knownRowCount()) return false;
    // Reading the row can fail. The answer is then no, without a box, because this is a question
    // and not a command.
    try {
        const dbclient::Value& value = model->recordSet()
                                           ->row(model->recordRow(index.row()))
                                           .at(static_cast<std::size_t>(index.column()));
        if (std::holds_alternative<dbclient::Blob>(value)) return false;
        // NULL passes before any text is made of it, because its filter is the plain word NULL.
        if (dbclient::isNull(value)) return true;
        const std::string text = dbclient::toText(value);
        // A text of 4096 bytes still passes, one of 4097 does not. Bytes are counted, not
        // characters.
        return text.size() <= kLongestFilter && text.find_first_of("\r\n") == std::string::npos;
    } catch (const Failure&) {
        return false;
    }
}

void FilterByValue_Click(frmMain_2& window) {
    guarded([&] {
        // Taken before filterableValue is asked: this commits an open editor, and the check must
        // see the value that results.
        const Cell cell = currentCell(window);
        if (!filterableValue(window)) return;
        auto* header = qobject_cast<FilterHeader*>(window.DBGrid1->horizontalHeader());
        if (!cell || !header) return;
        const dbclient::Value& value = cell.value();
        // A value with the text SMITH gives "=SMITH". A NULL gives "NULL" without the equals sign,
        // which keeps it apart from a text that reads NULL, "=NULL".
        const QString text = dbclient::isNull(value) ? QStringLiteral("NULL")
                                                     : "=" + QString::fromStdString(dbclient::toText(value));
        // Through the Data menu's item, so that it shows the row as shown.
        if (auto* row = window.findChild<QAction*>(QStringLiteral("mnuDataFilterRow"));
            row && !row->isChecked())
            row->setChecked(true);
        header->applyFilterText(cell.column, text);
    });
}

}  // namespace tabledata
