/*
 * Reopens the source query under a changed sort or filter and hands the resulting rows to the
 * grid's owner to bind. The sort and filter setters copy the current view, change one part and
 * pass it to reopen, which settles open edits, opens the new record set and only then replaces the
 * stored view. setSource has to come first, since reopen throws without a database. The caption
 * note and the header's sort arrow are derived from the stored view, so both are refreshed after
 * it changes.
 */
#include "grid/row_view_control.h"

#include <QHeaderView>

#include "failure/failure.h"
#include "grid/data_control.h"
#include "grid/record_grid.h"

RowViewControl::RowViewControl(DataControl* control, RecordGrid* grid,
                               std::function<void(std::shared_ptr<dbclient::RecordSet>)> bind,
                               QObject* parent)
    : QObject(parent), control_(control), grid_(grid), bind_(std::move(bind)) {
    grid_->horizontalHeader()->setSortIndicatorShown(false);
}

void RowViewControl::setSource(std::shared_ptr<dbclient::DbDatabase> database, std::string sql) {
    database_ = std::move(database);
    sql_ = std::move(sql);
    view_ = {};
    // The count belongs to the previous table; kept, it could turn up in the next one's caption.
    unfiltered_.reset();
    noteFiltering();
    showSortIndicator();
    emit viewChanged();
}

std::string RowViewControl::sourceName() const {
    // Takes what follows the last dot or space: a query ending in main."emp" leaves "emp" in its
    // quotes, which the next line strips. With neither present, npos + 1 wraps to 0 and the whole
    // text is used.
    std::string name = sql_.substr(std::min(sql_.size(), sql_.find_last_of(". ") + 1));
    std::erase_if(name, [](char c) { return c == '"' || c == '`' || c == '/' || c == '\\'; });
    return name.empty() ? std::string("rows") : name;
}

void RowViewControl::cycleSort(int column) {
    std::optional<dbclient::ColumnSort> next = dbclient::ColumnSort{column, false};
    if (view_.sort && view_.sort->column == column)
        next = view_.sort->descending ? std::nullopt : std::optional(dbclient::ColumnSort{column, true});
    setSort(next);
}

void RowViewControl::setSort(std::optional<dbclient::ColumnSort> sort) {
    dbclient::RowView view = view_;
    view.sort = sort;
    reopen(std::move(view));
}

void RowViewControl::setFilters(std::vector<dbclient::ColumnFilter> filters) {
    dbclient::RowView view = view_;
    view.filters = std::move(filters);
    reopen(std::move(view));
}

void RowViewControl::reopen(dbclient::RowView view) {
    if (!database_) throw failures::component("There is no open table to sort or filter");
    // An unchanged view stops here, before any edit is written or query run.
    if (view == view_) return;
    const auto shown = control_->BoundRecordSet();
    // New rows not yet inserted belong to the rows shown; reading others in their place would lose them.
    if (shown->pendingNewRows() > 0)
        throw failures::component(
            "Insert the new rows with Update, or delete them, before sorting or filtering");
    // As leaving the row does, its edits are written first; a refused write keeps everything as it is.
    grid_->commitOpenEditor();
    // The open editor's text must have been committed by now, or this write would miss it.
    control_->writeCurrentEdits();
    // The table's own count, when the rows shown are all of them and have been counted.
    if (view_.filters.empty() && shown->rowCountExact()) unfiltered_ = shown->knownRowCount();
    database_->setFirstReadRows(grid_->firstReadRows());
    // Held in a local until it has opened: a throw here leaves view_ and the bound rows untouched.
    std::shared_ptr<dbclient::RecordSet> opened = database_->OpenRecordSet(sql_, 0, view);
    view_ = std::move(view);
    bind_(std::move(opened));
    noteFiltering();
    showSortIndicator();
    const QModelIndex first = grid_->model()->index(0, 0);
    if (first.isValid()) grid_->setCurrentIndex(first);
    emit viewChanged();
}

void RowViewControl::noteFiltering() {
    QString note;
    if (!view_.filters.empty())
        note = unfiltered_ ? QStringLiteral(", filtered from %1").arg(*unfiltered_)
                           : QStringLiteral(", filtered");
    control_->setCaptionNote(note);
}

void RowViewControl::showSortIndicator() {
    QHeaderView* header = grid_->horizontalHeader();
    header->setSortIndicatorShown(view_.sort.has_value());
    if (view_.sort)
        header->setSortIndicator(view_.sort->column,
                                 view_.sort->descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}
