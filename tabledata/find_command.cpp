/*
 * Three menu actions share one LastSearch, which their connections keep alive. ask fills it from
 * two input boxes and continues into findAgain; Find Next and Find Previous go straight there once
 * a text is known. findAgain writes the pending edits, searches the bound record set from the
 * current record and moves the grid's current cell to the result. All of it runs inside reported,
 * where a Failure ends the step and is recorded.
 */
#include "tabledata/find_command.h"

#include <QAction>
#include <QMenu>
#include <algorithm>
#include <memory>

#include "dbclient/row_search.h"
#include "failure/current_error.h"
#include "grid/data_control.h"
#include "grid/record_grid.h"
#include "grid/record_set_model.h"
#include "grid/row_view_control.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "tabledata/row_commands.h"

namespace tabledata {

namespace {

constexpr char kTitle[] = "Find";
constexpr char kAnyColumn[] = "*";

// What the last Find asked for; Find Next and Find Previous look for it again.
struct LastSearch {
    // Empty means nothing was asked for yet; ask returns before storing an empty text.
    std::string text;
    std::string column = kAnyColumn;
};

// Folds just A to Z, independent of the locale: "Name" equals "NAME", but accented letters must
// match byte for byte.
bool sameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// Goes first in ask and findAgain, ahead of the calls that use the bound record set.
RowViewControl& openRows(const frmMain_2& window) {
    RowViewControl* rows = rowViewOf(window);
    if (!rows || !rows->hasSource()) throw failures::component("Open a table to search first");
    return *rows;
}

void findAgain(frmMain_2& window, const LastSearch& last, bool backward) {
    openRows(window);
    auto* grid = qobject_cast<RecordGrid*>(window.DBGrid1);
    if (grid) grid->commitOpenEditor();
    // The database is searched, so it must hold what the grid shows: the row's edits go first, as
    // leaving the row would write them (a refused write keeps them, and nothing is searched).
    window.VEXDC1->writeCurrentEdits();
    // The column is looked up by name again for each search, so after another table is opened F3
    // uses that table's column of the same name, or fails with a message.
    const dbclient::RowSearch search{last.text, searchedColumn(window, last.column), backward};
    RecordSetModel* model = window.VEXDC1->model();
    const auto found = window.VEXDC1->BoundRecordSet()->findRow(search, model->currentRecord());
    if (!found) {
        std::string where = search.column ? " in the column " + last.column : std::string();
        platform::dialogs().messageBox("\"" + last.text + "\" was not found" + where, kTitle);
        return;
    }
    model->syncRowCount();
    // The position counts records in the grid's order and may lie beyond the rows read so far;
    // reveal turns it into a row of the model, negative on failure.
    const int row = model->reveal(found->position);
    if (row < 0) throw failures::component("the row found could not be shown");
    // A search in any column does not tell which cell matched, so the current column stays.
    // Without a current cell column() is -1, which max raises to 0.
    const int column = search.column.value_or(std::max(0, window.DBGrid1->currentIndex().column()));
    const QModelIndex target = model->index(row, column);
    window.DBGrid1->setCurrentIndex(target);
    window.DBGrid1->scrollTo(target);
}

void ask(frmMain_2& window, LastSearch& last) {
    openRows(window);
    const std::string text = platform::dialogs().inputBox("Find the text:", kTitle, last.text);
    if (text.empty()) return;
    const std::string column =
        platform::dialogs().inputBox("Look in the column (* for any column):", kTitle, last.column);
    if (column.empty()) return;
    // Checked before it is kept, so a name mistyped is not asked for again by F3.
    searchedColumn(window, column);
    // Kept before the search runs, so F3 can repeat one that found nothing.
    last = {text, column};
    findAgain(window, last, false);
}

// A cancelled wait changes nothing and needs no box.
template <typename F>
void reported(F&& step) {
    try {
        step();
    } catch (const Failure& failure) {
        CurrentError::set(failure);
        if (failure.message.rfind("cancelled by the user", 0) == 0) return;
        platform::dialogs().messageBox(CurrentError::text());
    }
}

}  // namespace

// Two passes let an exact name win over an earlier one differing in case: with the fields ID and
// id, "id" gives 1, while "Id" matches neither exactly and gives 0.
std::optional<int> searchedColumn(const frmMain_2& window, const std::string& name) {
    if (name == kAnyColumn) return std::nullopt;
    const auto& fields = window.VEXDC1->BoundRecordSet()->fields();
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name) return static_cast<int>(i);
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (sameIgnoringAsciiCase(fields[i].name, name)) return static_cast<int>(i);
    throw failures::component("the rows have no column " + name);
}

void connectFindCommands(frmMain_2& window) {
    auto last = std::make_shared<LastSearch>();
    QAction* find =
        addWindowCommand(window.mnuEdit, "mnuEditFind", "&Find...", QKeySequence(Qt::CTRL | Qt::Key_F));
    QObject::connect(find, &QAction::triggered, &window,
                     [&window, last] { reported([&] { ask(window, *last); }); });
    QAction* next =
        addWindowCommand(window.mnuEdit, "mnuEditFindNext", "Find &Next", QKeySequence(Qt::Key_F3));
    QAction* previous = addWindowCommand(window.mnuEdit, "mnuEditFindPrevious", "Find Pre&vious",
                                         QKeySequence(Qt::SHIFT | Qt::Key_F3));
    for (QAction* action : {next, previous}) {
        const bool backward = action == previous;
        // backward is copied for each action. With window as context, Qt drops the connection when
        // the window is destroyed, so the reference does not outlive it.
        QObject::connect(action, &QAction::triggered, &window, [&window, last, backward] {
            reported([&] {
                // Nothing asked for yet: F3 asks, as Ctrl+F does.
                if (last->text.empty())
                    ask(window, *last);
                else
                    findAgain(window, *last, backward);
            });
        });
    }
}

}  // namespace tabledata
