#include "mainwindow/frmMain_2.h"

#include <QAction>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTreeView>
#include <utility>

#include "grid/data_control.h"
#include "grid/record_grid.h"
#include "grid/record_set_model.h"
#include "mainwindow/node_pictures.h"
#include "mainwindow/splitter_image.h"
#include "platform/app_title.h"
#include "platform/contrast.h"
#include "platform/open_windows.h"
#include "platform/twips.h"
#include "schema/node_store.h"

namespace {

template <class Control>
Control* named(Control* control, const char* name, double left, double top, double width, double height) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(platform::toPixels(left, top, width, height));
    return control;
}

QPushButton* commandButton(QWidget* parent, const char* name, const char* caption, double left, double top,
                           double width, double height) {
    auto* button =
        named(new QPushButton(QString::fromLatin1(caption), parent), name, left, top, width, height);
    button->setAutoDefault(false);
    button->setDefault(false);
    return button;
}

// A picture box: an empty frame, with the single sunken border picture boxes have unless told otherwise.
QFrame* pictureBox(QWidget* parent, const char* name, double left, double top, double width, double height,
                   bool border = true) {
    auto* box = named(new QFrame(parent), name, left, top, width, height);
    if (border) {
        box->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        box->setLineWidth(1);
    }
    return box;
}

}  // namespace

frmMain_2::frmMain_2(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmMain_2"));
    setWindowTitle(QString::fromLatin1(kApplicationTitle));
    imageList = mainwindow::nodePictures();
    createControls();
    createMenus();
    chainFocusOrder();
    // The tree has the focus at start, so a key pressed right after sign-in acts on no button.
    tvTreeView->setFocus();
    resize(platform::toPixelsX(10275), platform::toPixelsY(7125) + menuBar()->sizeHint().height());
    platform::OpenWindows::add(this);
}

frmMain_2::~frmMain_2() = default;

void frmMain_2::createControls() {
    inner_ = new QWidget(this);
    inner_->setObjectName(QStringLiteral("inner"));
    setCentralWidget(inner_);

    // Created first, so that everything else lies above them: the two empty boxes never hide the
    // tree's nodes.
    dlgCommonDialog = pictureBox(inner_, "dlgCommonDialog", 1740, 1350, 1200, 480);
    auto* icons = pictureBox(inner_, "imlIcons", 1740, 1350, 1200, 480);
    icons->setBackgroundRole(QPalette::Base);
    icons->setAutoFillBackground(true);
    imlIcons = icons;
    imgSplitter = named(new SplitterImage(inner_), "imgSplitter", 4320, 6240, 150, 465);

    Cmd_RBK = commandButton(inner_, "Cmd_RBK", "Rollback Transcation", 8400, 1920, 1695, 495);
    Cmd_Cmt = commandButton(inner_, "Cmd_Cmt", "Commit Transcation", 6360, 1920, 1575, 495);
    CMD_Sub = commandButton(inner_, "CMD_Sub", "Begin Transcation", 4560, 1920, 1575, 495);
    CMD_Ref = commandButton(inner_, "CMD_Ref", "refresh", 8520, 1320, 975, 495);
    CMD_upd = commandButton(inner_, "CMD_upd", "Update", 7200, 1320, 975, 495);
    CMD_Del = commandButton(inner_, "CMD_Del", "Delete", 6120, 1320, 855, 495);
    Cmd_insert = commandButton(inner_, "Cmd_insert", "Insert", 4800, 1320, 855, 495);

    VEXDC1 = named(new DataControl(inner_), "VEXDC1", 5640, 840, 3015, 375);
    VEXDC1->hide();

    DBGrid1 = named(new RecordGrid(inner_), "DBGrid1", 4440, 2520, 5655, 3255);
    DBGrid1->setModel(VEXDC1->model());
    DBGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                             QAbstractItemView::AnyKeyPressed);
    DBGrid1->setWordWrap(false);
    // One fixed height for every row: the header keeps no size per row, however many rows there are.
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One text line a row, not the style's roomier default.
    DBGrid1->verticalHeader()->setDefaultSectionSize(DBGrid1->fontMetrics().height() + 6);
    DBGrid1->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    DBGrid1->hide();

    tvTreeView = named(new QTreeView(inner_), "tvTreeView", 120, 840, 3975, 5175);
    tvTreeView->setUniformRowHeights(true);
    tvTreeView->setHeaderHidden(true);
    tvTreeView->setIconSize(QSize(18, 16));  // the largest node picture, so none is scaled down
    // The store keeps its own copy of the pictures (they are shared, not copied), so it never reads
    // the window's member while the window is being torn down.
    tvTreeViewNodes = new schema::NodeStore(imageList, tvTreeView);
    tvTreeViewNodes->setObjectName(QStringLiteral("tvTreeViewNodes"));
    tvTreeView->setModel(tvTreeViewNodes);
    // A node wider than the tree is scrolled to sideways, not cut: the one column is as wide as the
    // widest node on show.
    tvTreeView->header()->setStretchLastSection(false);
    tvTreeView->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    tvTreeView->installEventFilter(this);
    // A dark style may leave its text a little dim on its base.
    platform::keepTextReadable(*tvTreeView);
    platform::keepTextReadable(*DBGrid1);

    tbToolBar = pictureBox(inner_, "tbToolBar", 0, 300, 10275, 420);
    tbToolBar->hide();

    picTitles = pictureBox(inner_, "picTitles", 0, 0, 10275, 300, false);
    lblTitle0 = named(new QLabel(QStringLiteral(" TreeView:"), picTitles), "lblTitle(0)", 120, 15, 2010, 270);
    lblTitle0->setFrameStyle(QFrame::Box | QFrame::Plain);
    lblTitle0->setLineWidth(1);
    lblTitle0->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    sbStatusBar = pictureBox(inner_, "sbStatusBar", 0, 6855, 10275, 270);

    // The splitter image covers the tree's last columns and the grid's first ones; above both, its
    // whole width takes the mouse. The drag bar is drawn over everything while it is visible.
    imgSplitter->raise();
    auto* bar = pictureBox(inner_, "picSplitter", 4200, 840, 64, 4800, false);
    QPalette grey = bar->palette();
    grey.setColor(QPalette::Window, QColor(128, 128, 128));
    bar->setPalette(grey);
    bar->setAutoFillBackground(true);
    bar->hide();
    bar->raise();
    picSplitter = bar;

    // What the accessibility layer reads for the controls that have no caption of their own.
    const std::pair<QWidget*, const char*> spokenNames[] = {
        {inner_, "kestrivane"},      {tvTreeView, "TreeView"},
        {DBGrid1, "Table Data"},     {VEXDC1, "Data control"},
        {tbToolBar, "Toolbar"},      {picTitles, "Titles"},
        {sbStatusBar, "Status bar"}, {dlgCommonDialog, "Common dialog"},
        {imlIcons, "Icons"},         {picSplitter, "Splitter bar"},
        {imgSplitter, "Splitter"}};
    for (const auto& [control, name] : spokenNames) control->setAccessibleName(QString::fromLatin1(name));

    connect(imgSplitter, &SplitterImage::mouseDown, this,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, float x, float) { imgSplitter_MouseDown(x); });
    bar->installEventFilter(this);
    connect(imgSplitter, &SplitterImage::mouseMove, this,
            [this](Qt::MouseButtons, Qt::KeyboardModifiers, float x, float) { imgSplitter_MouseMove(x); });
    connect(imgSplitter, &SplitterImage::mouseUp, this, [this] { imgSplitter_MouseUp(); });
}

void frmMain_2::createMenus() {
    const auto menu = [this](const char* name, const char* caption) {
        QMenu* created = menuBar()->addMenu(QString::fromLatin1(caption));
        created->setObjectName(QString::fromLatin1(name));
        created->setAccessibleName(QString::fromLatin1(caption).remove(QLatin1Char('&')));
        return created;
    };
    const auto item = [](QMenu* owner, const char* name, const char* caption) {
        QAction* created = owner->addAction(QString::fromLatin1(caption));
        created->setObjectName(QString::fromLatin1(name));
        return created;
    };
    menuBar()->setAccessibleName(QStringLiteral("Menu bar"));
    mnuFile = menu("mnuFile", "&File");
    mnuFileClose = item(mnuFile, "mnuFileClose", "&Close");
    // Beside its access key, the key people expect for leaving a program.
    mnuFileClose->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // The commands on the rows live in two menus of their own, so the File, View and Help menus
    // keep their items and access keys.
    mnuEdit = menu("mnuEdit", "&Edit");
    mnuView = menu("mnuView", "&View");
    SchemaObject = item(mnuView, "SchemaObject", "&Schema Object...");
    mnuTableData = item(mnuView, "mnuTableData", "&Table Data...");
    mnuViewMoveSplitter = item(mnuView, "mnuViewMoveSplitter", "Move S&plitter");
    mnuData = menu("mnuData", "&Data");
    mnuHelp = menu("mnuHelp", "&Help");
    mnuHelpAbout = item(mnuHelp, "mnuHelpAbout", "&About kestrivane...");

    connect(mnuFileClose, &QAction::triggered, this, [this] { close(); });
    connect(mnuViewMoveSplitter, &QAction::triggered, this, [this] { startSplitterKeys(); });
}

// The empty picture boxes take no focus (there is nothing in them to use), so only the controls that
// do are chained; among them the order is the design table's.
void frmMain_2::chainFocusOrder() {
    QWidget* const order[] = {sbStatusBar, tbToolBar, picTitles,  picSplitter, dlgCommonDialog,
                              DBGrid1,     imlIcons,  tvTreeView, Cmd_insert,  CMD_Del,
                              CMD_upd,     CMD_Ref,   CMD_Sub,    Cmd_Cmt,     Cmd_RBK};
    QWidget* previous = nullptr;
    for (QWidget* control : order) {
        if (control->focusPolicy() == Qt::NoFocus) continue;
        if (previous) QWidget::setTabOrder(previous, control);
        previous = control;
    }
}
