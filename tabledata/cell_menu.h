// The grid's context menu: what the cell holds (its size, and a BLOB's kind), Copy, Save Value As...,
// Load Value From..., Set to NULL, View Image... for an image, Sort and Filter by This Value. The
// commands with keys have them on the grid as well.
#pragma once

#include <QObject>

class QAction;
class QMenu;
class frmMain_2;

namespace tabledata {

class CellMenu : public QObject {
    Q_OBJECT

  public:
    // Owned by the window's grid. The Edit menu's Copy is shared, so it is made first.
    explicit CellMenu(frmMain_2& window);

    // The menu for the grid's current cell, not shown; it goes when closed.
    QMenu* build();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QAction* command(const char* name, const char* caption, const QKeySequence& keys,
                     void (*run)(frmMain_2&));

    frmMain_2& window_;
    QAction* save_ = nullptr;
    QAction* load_ = nullptr;
    QAction* null_ = nullptr;
};

// Made once for the window by connectRowCommands; null before.
CellMenu* cellMenuOf(const frmMain_2& window);

}  // namespace tabledata
