// File > Export and File > Export Selection: write the open table's rows, in the grid's sort and
// filter, or the selected cells alone, to a CSV or JSON file, read and written on the connection's
// worker so memory stays flat. The file appears only whole: a cancelled or failed export leaves
// nothing behind.
#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "dbclient/db_database.h"
#include "grid/export_selection.h"
#include "grid/export_writer.h"

class QWidget;
class frmMain_2;

namespace tabledata {

// Exports the rows of `sql` in `view` to `path`, or with `selection` the selected cells of the
// rows that hold one; returns the rows written. Throws Failure (also when the user cancels the wait).
std::int64_t exportRows(const std::shared_ptr<dbclient::DbDatabase>& database, const std::string& sql,
                        const dbclient::RowView& view, const std::string& path, grid::ExportFormat format,
                        char separator, std::optional<grid::ExportSelection> selection = std::nullopt);

// Ask for the file, then the separator for CSV, then export.
void Export_Click(frmMain_2& window);
void ExportSelection_Click(frmMain_2& window);

// How the commands ask for the file; tests answer in its place. An empty path: cancelled.
struct ExportFile {
    QString path;
    QString filter;  // the file dialog's filter chosen, one of the three below
};
inline const QString kCsvFiles = QStringLiteral("CSV files (*.csv)");
inline const QString kJsonFiles = QStringLiteral("JSON files (*.json)");
inline const QString kAllFiles = QStringLiteral("All files (*)");
using ExportFileChooser =
    std::function<ExportFile(QWidget& owner, const QString& title, const QString& suggested)>;
void installExportFileChooser(ExportFileChooser chooser);

// The name's extension (.csv, .json) decides, else the filter chosen; CSV when neither tells.
grid::ExportFormat exportFormatOf(const ExportFile& file);

}  // namespace tabledata
