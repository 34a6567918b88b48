// The main window: tree, splitter, the seven record and transaction buttons, the grid and its
// data control, the title and status strips, and the menus.
#pragma once

#include <QMainWindow>
#include <QMargins>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <array>
#include <optional>

#include "platform/image_list.h"
#include "state/main_window.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QTableView;
class QTreeView;
class DataControl;
class SplitterImage;
namespace schema {
class NodeStore;
}

class frmMain_2 : public QMainWindow, public state::MainWindow {
    Q_OBJECT

  public:
    explicit frmMain_2(QWidget* parent = nullptr);
    ~frmMain_2() override;

    // Lays out the panes for split position x (twips), limited to the layout margins.
    void SizeControls(double x);

    // Controls; each one's objectName is its member name ("lblTitle(0)" for lblTitle0).
    QPushButton* Cmd_RBK = nullptr;
    QPushButton* Cmd_Cmt = nullptr;
    QPushButton* CMD_Sub = nullptr;
    QPushButton* CMD_Ref = nullptr;
    QPushButton* CMD_upd = nullptr;
    QPushButton* CMD_Del = nullptr;
    QPushButton* Cmd_insert = nullptr;
    QTableView* DBGrid1 = nullptr;  // its model is VEXDC1's, set once at construction
    QTreeView* tvTreeView = nullptr;
    schema::NodeStore* tvTreeViewNodes = nullptr;  // tvTreeView's model, made with imageList
    QWidget* tbToolBar = nullptr;
    DataControl* VEXDC1 = nullptr;
    QWidget* picSplitter = nullptr;
    QWidget* picTitles = nullptr;
    QLabel* lblTitle0 = nullptr;
    QWidget* sbStatusBar = nullptr;
    QWidget* dlgCommonDialog = nullptr;
    QWidget* imlIcons = nullptr;
    SplitterImage* imgSplitter = nullptr;
    platform::ImageList imageList;  // 1 closed folder, 2 open folder, 3 document page

    QMenu* mnuFile = nullptr;
    QAction* mnuFileClose = nullptr;
    QMenu* mnuEdit = nullptr;  // the commands on the rows: copy, paste, find
    QMenu* mnuView = nullptr;
    QAction* SchemaObject = nullptr;
    QAction* mnuTableData = nullptr;
    QAction* mnuViewMoveSplitter = nullptr;  // moves the split from the keyboard
    QMenu* mnuData = nullptr;                // sort, filter, export and other work on the open rows
    QMenu* mnuHelp = nullptr;
    QAction* mnuHelpAbout = nullptr;

    bool SplitterMoving = false;

    // Showing runs the load handling first; a platform that moves the window while it first shows it
    // is overruled.
    void setVisible(bool visible) override;

    QTreeView* schemaTree() const override { return tvTreeView; }
    QAction* schemaObjectCommand() const override { return SchemaObject; }

    // The client area in which the controls are placed ("inner area").
    QWidget* inner() const { return inner_; }

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

  private:
    void createControls();
    void createMenus();
    void chainFocusOrder();
    void alignStrips();
    void loadPlacement();
    void savePlacement();
    void writeEditsBeforeClosing();
    void closeOtherWindows();
    void correctForFrame();
    void noteGeometry();
    void applyOuter(const QRect& wanted);
    void imgSplitter_MouseDown(float x);
    void imgSplitter_MouseMove(float x);
    void imgSplitter_MouseUp();
    void startSplitterKeys();
    void endSplitterKeys(bool place);
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool treeArrowSelects(QEvent* event);

    QWidget* inner_ = nullptr;
    float splitterGrab_ = 0;  // where on the image the drag began, so the grab itself moves nothing
    bool splitterKeys_ = false;
    QPointer<QWidget> focusBeforeSplitterKeys_;  // given the focus back when the bar is left
    bool loaded_ = false;               // the load handling runs before the first showing only
    std::optional<QPoint> placedAt_;    // where the load handling put the frame, until the window shows
    std::optional<QRect> placedOuter_;  // the outer rectangle loaded, until the window's frame is known
    struct Loaded {
        std::array<float, 4> values;  // left, top, width, height in twips, as read
        QRect outer;                  // where they put the window
    };
    std::optional<Loaded> loadedPlacement_;
    int frameChecks_ = 0;
    int stableChecks_ = 0;
    // While no frame is known, a change of the window's rectangle the program did not ask for is the
    // user's; the window manager's adding a frame is told by the frame's widths changing.
    QRect placedClient_;
    QMargins frameWidths_;
    bool userPlaced_ = false;
};
