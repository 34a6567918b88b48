/*
 * Two menu commands meet in exportFromGrid, which settles what needs the user or the window
 * (selection, path, format, separator, pending edits) and passes plain values to exportRows. That
 * runs writeAll directly, or through a ThreadedDatabase's run, and writeAll opens its own record
 * set from the same SQL and view instead of reading through the grid's. The two sides share a
 * Progress: the writer counts rows in it and watches its stop flag, which the waiting side sets
 * when the wait fails. A Failure from any of these steps travels up to exportFromGrid, which
 * reports it.
 */
#include "tabledata/export_command.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <atomic>

#include "dbclient/threaded/threaded_database.h"
#include "failure/current_error.h"
#include "grid/data_control.h"
#include "grid/record_grid.h"
#include "grid/row_view_control.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "state/shared_state.h"
#include "tabledata/row_commands.h"

namespace tabledata {

namespace {

// Read and written by both the waiting and the writing side, hence the atomics. exportRows holds
// it by shared_ptr, so work that goes on after the wait has ended still has a valid flag to test.
struct Progress {
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> written{0};
};

// QSaveFile writes to a temporary file, so opening it leaves an existing file of that name as it
// was.
QSaveFile& opened(QSaveFile& file, const std::string& path) {
    if (!file.open(QIODevice::WriteOnly))
        throw failures::component("cannot write " + path + ": " + file.errorString().toStdString());
    return file;
}

// Until this succeeds the target keeps its former content. QSaveFile remembers an earlier write
// error and fails here, so a disk that filled up halfway is reported at this point at the latest.
void commit(QSaveFile& file, const std::string& path) {
    if (!file.commit())
        throw failures::component("cannot write " + path + ": " + file.errorString().toStdString());
}

// The selected cells of the rows that hold one; the rows between are read and passed over, and
// reading stops after the last selected row.
void writeSelected(dbclient::RecordSet& rows, const grid::ExportSelection& selection, QSaveFile& file,
                   grid::ExportFormat format, char separator, Progress& progress) {
    const std::vector<int>& columns = selection.columns();
    std::vector<dbclient::Field> fields;
    // The column numbers come from the grid but the record set was opened just now, and the table
    // may have become narrower in between. The check keeps the indexing here and in the row
    // callback within range.
    for (const int column : columns) {
        if (column < 0 || static_cast<std::size_t>(column) >= rows.fields().size())
            throw failures::component(
                "The table's columns have changed: open it again to export the selection");
        fields.push_back(rows.fields()[static_cast<std::size_t>(column)]);
    }
    grid::ExportWriter writer(file, format, std::move(fields), separator);
    grid::ExportSelection::Walk walk(selection);
    // One slot per selected column, reused from row to row. The pointers refer into the row handed
    // to the callback, so writeCells must use them before the callback returns.
    std::vector<const dbclient::Value*> cells(columns.size());
    std::int64_t record = -1, written = 0;
    rows.readEach([&](const std::vector<dbclient::Value>& row) {
        // The increment sits inside the test, so rows passed over are counted too and record stays
        // the row's position from 0. With lastRecord() at 7, the ninth row makes record 8 and ends
        // the reading.
        if (progress.stop || ++record > selection.lastRecord()) return false;
        if (!walk.take(record)) return true;
        // A cell not selected in a row that holds a selected one becomes null, which keeps the
        // columns aligned: with columns {1, 4} and just 4 selected in this row, cells is {nullptr,
        // &row[4]}.
        for (std::size_t i = 0; i < columns.size(); ++i)
            cells[i] = walk.selected(i) ? &row.at(static_cast<std::size_t>(columns[i])) : nullptr;
        writer.writeCells(cells);
        progress.written = ++written;
        return true;
    });
    // Also reached when stop ended the reading; what was finished is then dropped, since writeAll
    // skips the commit.
    writer.finish();
}

// Runs where the connection lives; owns all it touches, as it may outlive a cancelled wait.
void writeAll(const std::shared_ptr<dbclient::DbDatabase>& database, const std::string& sql,
              const dbclient::RowView& view, const std::string& path, grid::ExportFormat format,
              char separator, const grid::ExportSelection* selection, Progress& progress) {
    // The query comes before the file, so SQL the database refuses throws before anything is
    // created on disk.
    const std::shared_ptr<dbclient::RecordSet> rows = database->OpenRecordSet(sql, 0, view);
    QSaveFile file(QString::fromStdString(path));
    opened(file, path);
    if (selection) {
        writeSelected(*rows, *selection, file, format, separator, progress);
    } else {
        grid::ExportWriter writer(file, format, rows->fields(), separator);
        std::int64_t written = 0;
        rows->readEach([&](const std::vector<dbclient::Value>& row) {
            if (progress.stop) return false;  // the file is dropped unwritten
            writer.writeRow(row);
            progress.written = ++written;
            return true;
        });
        writer.finish();
    }
    // Without a commit, QSaveFile's destructor discards the temporary file; an exception leaving
    // this function has the same effect.
    if (!progress.stop) commit(file, path);
}

ExportFile askForFile(QWidget& owner, const QString& title, const QString& suggested) {
    ExportFile file;
    file.path = QFileDialog::getSaveFileName(
        &owner, title, suggested,
        kCsvFiles + QStringLiteral(";;") + kJsonFiles + QStringLiteral(";;") + kAllFiles, &file.filter);
    return file;
}

// Holds the one chooser of the process, the real dialog at first. The reference returned is what
// lets installExportFileChooser replace it.
ExportFileChooser& fileChooser() {
    static ExportFileChooser chooser = &askForFile;
    return chooser;
}

// One character of ASCII that cannot be part of a quoted value, or the word TAB. A byte of a
// longer character would leave the file no longer UTF-8.
char separatorOf(const std::string& chosen) {
    if (chosen == "TAB" || chosen == "tab") return '\t';
    // Any length other than one, an empty text included, becomes 0 and fails the range test below.
    // A two-byte UTF-8 letter is refused this way, while ";" (0x3b) passes. The unsigned cast
    // keeps bytes from 0x80 up from turning negative.
    const unsigned char c = chosen.size() == 1 ? static_cast<unsigned char>(chosen.front()) : 0;
    if (c < 0x20 || c > 0x7e || c == '"')
        throw failures::component(
            "The separator must be one character of ASCII other than a quote, or TAB: \"" + chosen +
            "\" is not; nothing was exported");
    return static_cast<char>(c);
}

// Both questions are asked before the pending edits are written, so cancelling either leaves the
// database untouched. An empty path or separator ends the command quietly.
void exportFromGrid(frmMain_2& window, bool selected) {
    try {
        RowViewControl* rows = rowViewOf(window);
        if (!rows || !rows->hasSource()) throw failures::component("Open a table to export first");
        // Takes over the value still being typed in a cell; writeCurrentEdits further down could
        // not write it otherwise.
        if (auto* grid = qobject_cast<RecordGrid*>(window.DBGrid1)) grid->commitOpenEditor();
        std::optional<grid::ExportSelection> selection;
        if (selected) {
            // Taken now: writing the edits below may read the rows again and clear it.
            if (!window.DBGrid1->selectionModel() ||
                !grid::selectsMoreThanOneCell(*window.DBGrid1->selectionModel()))
                throw failures::component("Select the cells to export first");
            selection = grid::ExportSelection::of(*window.DBGrid1, *window.VEXDC1->model());
        }
        const ExportFile file =
            fileChooser()(window, selected ? QStringLiteral("Export Selection") : QStringLiteral("Export"),
                          QString::fromStdString(rows->sourceName()) + QStringLiteral(".csv"));
        if (file.path.isEmpty()) return;
        const grid::ExportFormat format = exportFormatOf(file);
        char separator = ',';
        if (format == grid::ExportFormat::Csv) {
            const std::string chosen =
                platform::dialogs().inputBox("Separator (one character, or TAB):", "Export", ",");
            if (chosen.empty()) return;
            separator = separatorOf(chosen);
        }
        // The grid's edits are the user's; they are written before the rows are read.
        window.VEXDC1->writeCurrentEdits();
        exportRows(rows->database(), rows->sql(), rows->view(), file.path.toStdString(), format, separator,
                   std::move(selection));
    } catch (const Failure& failure) {
        CurrentError::set(failure);
        // rfind with start 0 is a test for a prefix. The failure is recorded in CurrentError
        // either way, but a cancel shows no box.
        if (failure.message.rfind("cancelled by the user", 0) != 0)
            platform::dialogs().messageBox(CurrentError::text());
    }
}

// "12,345 rows written", grouped as the user's locale groups digits.
std::string rowsWritten(std::int64_t rows) {
    // One row gives ": 1 row written"; zero takes the plural.
    return ": " + QLocale().toString(static_cast<qlonglong>(rows)).toStdString() +
           (rows == 1 ? " row written" : " rows written");
}

}  // namespace

std::int64_t exportRows(const std::shared_ptr<dbclient::DbDatabase>& database, const std::string& sql,
                        const dbclient::RowView& view, const std::string& path, grid::ExportFormat format,
                        char separator, std::optional<grid::ExportSelection> selection) {
    auto progress = std::make_shared<Progress>();
    // Shared so that the work can keep the selection alive after this call has returned; a null
    // pointer stands for all rows.
    std::shared_ptr<const grid::ExportSelection> cells;
    if (selection) cells = std::make_shared<const grid::ExportSelection>(std::move(*selection));
    auto threaded = std::dynamic_pointer_cast<dbclient::threaded::ThreadedDatabase>(database);
    if (!threaded) {
        writeAll(database, sql, view, path, format, separator, cells.get(), *progress);
        return progress->written;
    }
    try {
        // Everything is captured by value, because this frame may be gone while the work still
        // runs.
        threaded->run(
            "Exporting the rows to " + path,
            [inner = threaded->inner(), sql, view, path, format, separator, cells, progress] {
                writeAll(inner, sql, view, path, format, separator, cells.get(), *progress);
            },
            {}, [progress] { return rowsWritten(progress->written); });
    } catch (const Failure&) {
        // A cancelled wait may leave the work running: it stops at the next row and writes nothing.
        progress->stop = true;
        throw;
    }
    return progress->written;
}

// The suffix is what follows the last dot, in lower case: "A.JSON" is JSON and "a.json.csv" is CSV
// whatever the filter. "rows.txt" goes by the filter.
grid::ExportFormat exportFormatOf(const ExportFile& file) {
    const QString suffix = QFileInfo(file.path).suffix().toLower();
    if (suffix == QLatin1String("json")) return grid::ExportFormat::Json;
    if (suffix == QLatin1String("csv")) return grid::ExportFormat::Csv;
    return file.filter == kJsonFiles ? grid::ExportFormat::Json : grid::ExportFormat::Csv;
}

void installExportFileChooser(ExportFileChooser chooser) {
    // An empty chooser brings the real dialog back, so the stored function can be called without a
    // test.
    fileChooser() = chooser ? std::move(chooser) : ExportFileChooser(&askForFile);
}

void Export_Click(frmMain_2& window) {
    exportFromGrid(window, false);
}

void ExportSelection_Click(frmMain_2& window) {
    exportFromGrid(window, true);
}

}  // namespace tabledata
