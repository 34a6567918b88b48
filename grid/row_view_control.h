// Sorting and filtering of the open table: keeps the source query and the chosen view, has the
// database open the rows again in that view, and binds them to the data control. A reopening that
// fails or is cancelled leaves the rows shown as they were.
#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>

#include "dbclient/db_database.h"
#include "dbclient/row_view.h"

class DataControl;
class RecordGrid;

class RowViewControl : public QObject {
    Q_OBJECT

  public:
    // `bind` makes a record set the open one (the program's current record set and the data control's).
    RowViewControl(DataControl* control, RecordGrid* grid,
                   std::function<void(std::shared_ptr<dbclient::RecordSet>)> bind, QObject* parent = nullptr);

    // The table just opened by `sql` on `database`, in its own order and unfiltered.
    void setSource(std::shared_ptr<dbclient::DbDatabase> database, std::string sql);
    bool hasSource() const { return database_ != nullptr; }
    const dbclient::RowView& view() const { return view_; }
    const std::shared_ptr<dbclient::DbDatabase>& database() const { return database_; }
    const std::string& sql() const { return sql_; }
    // The table's name as the query names it, for a file name ("emp").
    std::string sourceName() const;

    // A header click: ascending, then descending, then the table's own order. Throws Failure.
    void cycleSort(int column);
    // Throws Failure; on failure the rows and the view stay as they were.
    void setSort(std::optional<dbclient::ColumnSort> sort);
    void setFilters(std::vector<dbclient::ColumnFilter> filters);

  signals:
    void viewChanged();

  private:
    void reopen(dbclient::RowView view);
    void showSortIndicator();

    void noteFiltering();

    DataControl* control_;
    RecordGrid* grid_;
    std::function<void(std::shared_ptr<dbclient::RecordSet>)> bind_;
    std::shared_ptr<dbclient::DbDatabase> database_;
    std::string sql_;
    dbclient::RowView view_;
    std::optional<std::int64_t> unfiltered_;  // the table's row count, once known
};
