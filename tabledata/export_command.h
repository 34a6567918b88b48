// File > Export: writes the open table's rows, in the grid's sort and filter, to a CSV or JSON
// file, read and written on the connection's worker so memory stays flat. The file appears only
// whole: a cancelled or failed export leaves nothing behind.
#pragma once

#include <string>

#include "dbclient/db_database.h"
#include "grid/export_writer.h"

class frmMain_2;

namespace tabledata {

// Exports the rows of `sql` in `view` to `path`; returns the rows written. Throws Failure (also
// when the user cancels the wait).
std::int64_t exportRows(const std::shared_ptr<dbclient::DbDatabase>& database, const std::string& sql,
                        const dbclient::RowView& view, const std::string& path, grid::ExportFormat format,
                        char separator);

// Asks for the file (".json" gives JSON, anything else CSV) and the separator, then exports.
void Export_Click(frmMain_2& window);

}  // namespace tabledata
