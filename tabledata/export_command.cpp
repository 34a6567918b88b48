#include "tabledata/export_command.h"

#include <QSaveFile>
#include <atomic>

#include "dbclient/threaded/threaded_database.h"
#include "failure/current_error.h"
#include "grid/data_control.h"
#include "grid/row_view_control.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "state/shared_state.h"
#include "tabledata/row_commands.h"

namespace tabledata {

namespace {

struct Progress {
    std::atomic<bool> stop{false};
    std::atomic<std::int64_t> written{0};
};

// Runs where the connection lives; owns all it touches, as it may outlive a cancelled wait.
void writeAll(const std::shared_ptr<dbclient::DbDatabase>& database, const std::string& sql,
              const dbclient::RowView& view, const std::string& path, grid::ExportFormat format,
              char separator, Progress& progress) {
    const std::shared_ptr<dbclient::RecordSet> rows = database->OpenRecordSet(sql, 0, view);
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        throw failures::component("cannot write " + path + ": " + file.errorString().toStdString());
    grid::ExportWriter writer(file, format, rows->fields(), separator);
    std::int64_t written = 0;
    rows->readEach([&](const std::vector<dbclient::Value>& row) {
        if (progress.stop) return false;  // the file is dropped unwritten
        writer.writeRow(row);
        progress.written = ++written;
        return true;
    });
    writer.finish();
    if (progress.stop) return;
    if (!file.commit())
        throw failures::component("cannot write " + path + ": " + file.errorString().toStdString());
}

}  // namespace

std::int64_t exportRows(const std::shared_ptr<dbclient::DbDatabase>& database, const std::string& sql,
                        const dbclient::RowView& view, const std::string& path, grid::ExportFormat format,
                        char separator) {
    auto progress = std::make_shared<Progress>();
    auto threaded = std::dynamic_pointer_cast<dbclient::threaded::ThreadedDatabase>(database);
    if (!threaded) {
        writeAll(database, sql, view, path, format, separator, *progress);
        return progress->written;
    }
    try {
        threaded->run("Exporting the rows to " + path,
                      [inner = threaded->inner(), sql, view, path, format, separator, progress] {
                          writeAll(inner, sql, view, path, format, separator, *progress);
                      });
    } catch (const Failure&) {
        // A cancelled wait may leave the work running: it stops at the next row and writes nothing.
        progress->stop = true;
        throw;
    }
    return progress->written;
}

void Export_Click(frmMain_2& window) {
    try {
        RowViewControl* rows = rowViewOf(window);
        if (!rows || !rows->hasSource()) throw failures::component("Open a table to export first");
        const std::string path = platform::dialogs().inputBox(
            "Export the rows to the file (.csv or .json):", "Export", rows->sourceName() + ".csv");
        if (path.empty()) return;
        const bool json = path.size() >= 5 && path.compare(path.size() - 5, 5, ".json") == 0;
        char separator = ',';
        if (!json) {
            const std::string chosen =
                platform::dialogs().inputBox("Separator (one character, or TAB):", "Export", ",");
            if (chosen.empty()) return;
            separator = chosen == "TAB" || chosen == "tab" ? '\t' : chosen.front();
        }
        // The grid's edits are the user's; they are written before the rows are read.
        window.VEXDC1->writeCurrentEdits();
        exportRows(rows->database(), rows->sql(), rows->view(), path,
                   json ? grid::ExportFormat::Json : grid::ExportFormat::Csv, separator);
    } catch (const Failure& failure) {
        CurrentError::set(failure);
        if (failure.message.rfind("cancelled by the user", 0) != 0)
            platform::dialogs().messageBox(CurrentError::text());
    }
}

}  // namespace tabledata
