// The grid DBGrid1: a table view over a RecordSetModel's window whose own vertical scroll bar is
// replaced by one over every record, so the view keeps nothing per row of the table.
#pragma once

#include <QTableView>
#include <cstdint>

class QScrollBar;
class CellEditorDelegate;
class RecordSetModel;

class RecordGrid : public QTableView {
    Q_OBJECT

  public:
    explicit RecordGrid(QWidget* parent = nullptr);

    // A RecordSetModel gets the window treatment; any other model is shown as a plain table view does.
    void setModel(QAbstractItemModel* model) override;

    // The scroll bar the user sees: its value is the record at the top, its range every record.
    QScrollBar* recordScrollBar() const { return bar_; }
    // The record shown in the top row.
    std::int64_t topRecord() const;
    // Rows that fit the viewport whole (at least one).
    int visibleRows() const;
    // Rows a first read should fetch for this screen to need no more: those in view and one shown
    // in part. 0 (a whole page) while the grid is hidden, when its size may not be settled.
    int firstReadRows() const;
    // Hands an open cell editor's text to the model and closes the editor, so that a command run
    // next finds the edit in the record set and nothing is handed over again afterwards.
    void commitOpenEditor();
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

  protected:
    // The current record is always selected, however it became current (Ctrl+End moves without).
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    // Tab in a cell editor leaves the grid, as Tab on a cell does, once the edit is handed over.
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;
    // Notes a mouse button held on the cells, the row selectors or a header put in (installed on
    // its viewport): the click selects for itself.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void followView(int value);
    void followBar(int value);
    // Shows `top` in the top row, moving the window when it does not hold the screen from there.
    void scrollToRecord(std::int64_t top);
    void syncBar();
    void readMoreNearEnd();
    // Cells were drawn whose rows are not read yet: waits for them, so the wait shows (with Cancel)
    // instead of blank cells. After a Cancel the same screen is not waited for again.
    void awaitShownRows();

    RecordSetModel* records_ = nullptr;
    QScrollBar* bar_ = nullptr;
    CellEditorDelegate* editors_ = nullptr;
    bool syncing_ = false;
    bool awaiting_ = false;
    bool pressed_ = false;
    std::int64_t cancelledAt_ = -1;  // the top record of the screen whose wait was cancelled
};
