// The commands on one cell of the grid: its value saved to a file or loaded from one, set to NULL,
// shown as an image; the rows sorted by its column or filtered by its value. Each works on the
// grid's current cell and shows its own failure.
#pragma once

#include <QString>
#include <functional>

class QWidget;
class frmMain_2;

namespace tabledata {

void SaveValueAs_Click(frmMain_2& window);
// An edit like a typed one: the row's pencil, written on leaving the row or by Update.
void LoadValueFrom_Click(frmMain_2& window);
void SetToNull_Click(frmMain_2& window);
void ViewImage_Click(frmMain_2& window);
// As a click on the column's header.
void SortByColumn_Click(frmMain_2& window);
// Sets the column's filter to "=value" ("NULL" for a NULL) through the filter row.
void FilterByValue_Click(frmMain_2& window);

// Whether Filter by This Value can put the current cell's value in a filter box: not bytes, not a
// line break, not longer than a box is for.
bool filterableValue(frmMain_2& window);

// How the commands ask for a file; tests answer in its place. Empty: cancelled.
enum class FileChoice { Save, Load };
using ValueFileChooser = std::function<QString(QWidget& owner, FileChoice choice, const QString& suggested)>;
void installValueFileChooser(ValueFileChooser chooser);

}  // namespace tabledata
