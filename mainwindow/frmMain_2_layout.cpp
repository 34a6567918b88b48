// The main window's resize handling, SizeControls and the splitter's mouse handling.
#include <QApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QResizeEvent>
#include <QTableView>
#include <QTreeView>

#include "failure/current_error.h"
#include "mainwindow/control_geometry.h"
#include "mainwindow/frmMain_2.h"
#include "mainwindow/layout.h"
#include "mainwindow/splitter_image.h"

using namespace mainwindow;

// The strips aligned to the top and bottom edges span the inner width and keep to their edge, as the
// toolkit would keep them before the form hears of the resize.
void frmMain_2::alignStrips() {
    const int width = inner_->width();
    picTitles->setGeometry(0, 0, width, picTitles->height());
    tbToolBar->setGeometry(0, picTitles->height(), width, tbToolBar->height());
    sbStatusBar->setGeometry(0, inner_->height() - sbStatusBar->height(), width, sbStatusBar->height());
}

void frmMain_2::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    noteGeometry();
    alignStrips();
    SkipOnFailure skip;
    // Raising the width resizes the window again; that nested handling runs to its end right here.
    if (skip.condition([this] { return belowMinimumWidth(outerWidth(*this)); }))
        skip.step([this] { setOuterWidth(*this, kMinimumOuterWidth); });
    skip.step([this] { SizeControls(leftOf(*imgSplitter)); });
}

void frmMain_2::SizeControls(double requested) {
    SkipOnFailure skip;
    PaneInput input;
    input.x = static_cast<float>(requested);
    input.outerWidth = outerWidth(*this);
    input.innerWidth = widthOf(*inner_);
    input.innerHeight = innerHeight(*this);
    input.gridLeft = leftOf(*DBGrid1);
    input.gridTop = topOf(*DBGrid1);
    input.titlesTop = topOf(*picTitles);
    input.titlesHeight = heightOf(*picTitles);
    input.statusHeight = heightOf(*sbStatusBar);
    const PaneSizes sizes = paneSizes(input);

    skip.step([&] { setWidth(*tvTreeView, sizes.split); });
    skip.step([&] { setLeft(*imgSplitter, sizes.split); });
    skip.step([&] { setWidth(*lblTitle0, widthOf(*tvTreeView)); });
    if (skip.condition([&] { return !DBGrid1->isHidden(); })) {
        skip.step([&] { setWidth(*DBGrid1, sizes.gridWidth); });
        skip.step([&] { setHeight(*DBGrid1, sizes.gridHeight); });
    }
    skip.step([&] { setTop(*tvTreeView, sizes.treeTop); });
    // Too low an inner area gives a negative height, which the tree refuses: it keeps its old one.
    skip.step([&] { setHeight(*tvTreeView, sizes.treeHeight); });
    skip.step([&] { setTop(*imgSplitter, topOf(*tvTreeView)); });
    skip.step([&] { setHeight(*imgSplitter, heightOf(*tvTreeView)); });
}

// The mouse handlers have no failure handling of their own: a step that cannot be done is skipped.
void frmMain_2::imgSplitter_MouseDown(float x) {
    splitterGrab_ = x;
    SkipOnFailure skip;
    skip.step([this] {
        const BarRect bar = dragBarStart(leftOf(*imgSplitter), topOf(*imgSplitter), widthOf(*imgSplitter),
                                         heightOf(*imgSplitter));
        moveControl(*picSplitter, bar.left, bar.top, bar.width, bar.height);
    });
    picSplitter->show();
    SplitterMoving = true;
}

void frmMain_2::imgSplitter_MouseMove(float x) {
    if (!SplitterMoving) return;
    SkipOnFailure skip;
    // Measured from where the image was grabbed, so the bar follows the pointer without a jump.
    skip.step([this, x] {
        setLeft(*picSplitter, dragBarLeft(leftOf(*imgSplitter), x - splitterGrab_, outerWidth(*this)));
    });
}

void frmMain_2::imgSplitter_MouseUp() {
    SizeControls(leftOf(*picSplitter));
    picSplitter->hide();
    SplitterMoving = false;
}

// The keyboard's way to the split: the bar appears over the image, the arrows move it by the
// image's width, Enter places it as a release would, and Escape (or leaving the bar) drops it.
void frmMain_2::startSplitterKeys() {
    if (SplitterMoving) return;
    focusBeforeSplitterKeys_ = QApplication::focusWidget();
    imgSplitter_MouseDown(0);
    splitterKeys_ = true;
    picSplitter->setFocus(Qt::OtherFocusReason);
}

void frmMain_2::endSplitterKeys(bool place) {
    if (!splitterKeys_) return;
    splitterKeys_ = false;
    if (place) {
        imgSplitter_MouseUp();
    } else {
        picSplitter->hide();
        SplitterMoving = false;
    }
    if (focusBeforeSplitterKeys_ && focusBeforeSplitterKeys_->isVisible())
        focusBeforeSplitterKeys_->setFocus(Qt::OtherFocusReason);
    focusBeforeSplitterKeys_ = nullptr;
}

// The tree takes the focus with its first node current but not selected, where an arrow that
// finds nothing to move to (a lone root) would leave it so: the first arrow selects it instead.
bool frmMain_2::treeArrowSelects(QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key != Qt::Key_Up && key != Qt::Key_Down && key != Qt::Key_Left && key != Qt::Key_Right) return false;
    QItemSelectionModel* selection = tvTreeView->selectionModel();
    const QModelIndex current = tvTreeView->currentIndex();
    if (!selection || !current.isValid() || selection->hasSelection()) return false;
    selection->select(current, QItemSelectionModel::ClearAndSelect);
    return true;
}

bool frmMain_2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == tvTreeView) return treeArrowSelects(event) || QMainWindow::eventFilter(watched, event);
    if (watched != picSplitter || !splitterKeys_) return QMainWindow::eventFilter(watched, event);
    if (event->type() == QEvent::FocusOut) {
        endSplitterKeys(false);
        return false;
    }
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QMainWindow::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const float step = widthOf(*imgSplitter);
    const float offset = leftOf(*picSplitter) - leftOf(*imgSplitter);
    const bool press = event->type() == QEvent::KeyPress;
    switch (key->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
            if (press) {
                imgSplitter_MouseMove(splitterGrab_ + offset + (key->key() == Qt::Key_Left ? -step : step));
            }
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (press) endSplitterKeys(true);
            break;
        case Qt::Key_Escape:
            if (press) endSplitterKeys(false);
            break;
        default:
            // Every other key is swallowed while the bar moves, Tab included.
            break;
    }
    event->accept();
    return true;
}
