// The main window's load and unload handling: the saved placement, closing the other windows, and
// the Close command's effect.
#include <QCloseEvent>
#include <QMoveEvent>
#include <QPointer>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <iterator>

#include "failure/current_error.h"
#include "grid/data_control.h"
#include "grid/record_grid.h"
#include "mainwindow/control_geometry.h"
#include "mainwindow/frmMain_2.h"
#include "mainwindow/placement_text.h"
#include "platform/app_title.h"
#include "platform/dialogs.h"
#include "platform/open_windows.h"
#include "platform/settings.h"
#include "platform/twips.h"

using namespace mainwindow;

namespace {

constexpr char kSection[] = "Settings";

struct PlacementKey {
    const char* key;
    float fallback;
    void (*apply)(QWidget&, float);
    float (*read)(const QWidget&);
};

// In the order they are read and written.
const PlacementKey kPlacement[] = {
    {"MainLeft", 1000, &setOuterLeft, &outerLeft},
    {"MainTop", 1000, &setOuterTop, &outerTop},
    {"MainWidth", 6500, &setOuterWidth, &outerWidth},
    {"MainHeight", 6500, &setOuterHeight, &outerHeight},
};

}  // namespace

void frmMain_2::showEvent(QShowEvent* event) {
    if (!loaded_) {
        loaded_ = true;
        loadPlacement();
    }
    QMainWindow::showEvent(event);
}

void frmMain_2::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    noteGeometry();
}

namespace {

QMargins widthsOf(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

}  // namespace

// Only while no frame is known: the watch for one keeps the loaded values, so a change then is
// noted as the user's. Once a frame is known the watch itself tells its settling from a move.
void frmMain_2::noteGeometry() {
    if (!loadedPlacement_ || !isVisible()) return;
    const QMargins widths = widthsOf(*this);
    if (widths != frameWidths_) {
        // The frame came or changed: the window manager's doing, and what came before it too.
        frameWidths_ = widths;
        placedClient_ = geometry();
        userPlaced_ = false;
        return;
    }
    if (widths.isNull() && windowState() == Qt::WindowNoState && geometry() != placedClient_)
        userPlaced_ = true;
}

// Moves the window so that its frame stands at `wanted`, as the user will not have done.
void frmMain_2::applyOuter(const QRect& wanted) {
    const QMargins widths = widthsOf(*this);
    placedClient_ = wanted.marginsRemoved(widths);
    frameWidths_ = widths;
    resize(placedClient_.size());
    move(wanted.topLeft());
}

void frmMain_2::setVisible(bool visible) {
    QMainWindow::setVisible(visible);
    if (visible && placedAt_) {
        const QPoint wanted = *placedAt_;
        placedAt_.reset();
        // Some platforms nudge a window that starts partly off the screen; the saved place wins. The
        // window handle knows where the platform put it before the widget hears of it.
        QWindow* const handle = windowHandle();
        if (handle && handle->framePosition() != wanted) {
            // Where the window will stand once the frame has moved there.
            placedClient_ = QRect(geometry().topLeft() + (wanted - handle->framePosition()), size());
            handle->setFramePosition(wanted);
        } else {
            placedClient_ = geometry();
        }
        frameWidths_ = widthsOf(*this);
        if (placedOuter_) QTimer::singleShot(0, this, &frmMain_2::correctForFrame);
    }
}

// A window manager tells its frame's size only after the window is mapped, and may place the frame a
// moment later still, so the outer size set before the first showing lacked the frame and the window
// would creep by it every session. Until the frame has stayed where it was loaded for a short while,
// the loaded outer rectangle is applied again.
void frmMain_2::correctForFrame() {
    if (!placedOuter_) return;
    constexpr int kStableChecks = 8;  // 200 ms at its place ends the watch
    constexpr int kMostChecks = 400;  // and a window manager that never tells ends it after 10 s
    const QRect wanted = *placedOuter_;
    const QRect frame = frameGeometry();
    const bool frameKnown = frame.size() != size();
    if (frameKnown && frame == wanted && frameChecks_ == 0) {
        // The platform knew its frame before the window was shown: nothing will move it.
        placedOuter_.reset();
        return;
    }
    if (frameKnown && windowState() == Qt::WindowNoState) {
        if (frame == wanted) {
            ++stableChecks_;
        } else {
            stableChecks_ = 0;
            applyOuter(wanted);
        }
    }
    if (stableChecks_ >= kStableChecks || ++frameChecks_ > kMostChecks) {
        placedOuter_.reset();
        return;
    }
    QTimer::singleShot(25, this, &frmMain_2::correctForFrame);
}

void frmMain_2::loadPlacement() {
    // A value the window cannot take (a hand-edited negative width, say) is passed over rather than
    // ending the program.
    SkipOnFailure skip;
    std::array<float, 4> loaded{};
    for (std::size_t i = 0; i < std::size(kPlacement); ++i) {
        const PlacementKey& entry = kPlacement[i];
        const std::string text =
            platform::readSetting(kApplicationTitle, kSection, entry.key, placementText(entry.fallback));
        loaded[i] = placementValue(text, entry.fallback);
        skip.step([&] { entry.apply(*this, loaded[i]); });
    }
    placedAt_ = frameGeometry().topLeft();
    placedOuter_ = frameGeometry();
    loadedPlacement_ = Loaded{loaded, frameGeometry()};
}

void frmMain_2::closeEvent(QCloseEvent* event) {
    writeEditsBeforeClosing();
    closeOtherWindows();
    if (!isMinimized()) {
        withHandler([this] { savePlacement(); },
                    [] {
                        platform::dialogs().messageBox("The window's place could not be saved: " +
                                                       CurrentError::text());
                    });
    }
    // Closing the main window is never refused.
    event->accept();
}

// Closing is never refused, so a row that cannot be written is reported as lost.
void frmMain_2::writeEditsBeforeClosing() {
    if (auto* grid = qobject_cast<RecordGrid*>(DBGrid1)) grid->commitOpenEditor();
    withHandler([this] { VEXDC1->writeCurrentEdits(); },
                [] {
                    platform::dialogs().messageBox("The edits of the current row were not written: " +
                                                   CurrentError::text());
                });
}

void frmMain_2::savePlacement() {
    // Not moved or sized since it was loaded (or closed before the window manager had settled its
    // frame): the window still stands where the loaded values put it, and saving what it measures
    // would round them through whole pixels.
    if (loadedPlacement_ && !userPlaced_ && windowState() == Qt::WindowNoState &&
        (placedOuter_ || frameGeometry() == loadedPlacement_->outer)) {
        for (std::size_t i = 0; i < std::size(kPlacement); ++i)
            platform::saveSetting(kApplicationTitle, kSection, kPlacement[i].key,
                                  placementText(loadedPlacement_->values[i]));
        return;
    }
    for (const PlacementKey& entry : kPlacement)
        platform::saveSetting(kApplicationTitle, kSection, entry.key, placementText(entry.read(*this)));
}

// Most recently opened first. A window that refuses to close stays open; the main window closes anyway.
void frmMain_2::closeOtherWindows() {
    std::vector<QPointer<QWidget>> others;
    for (QWidget* window : platform::OpenWindows::list())
        if (window != this) others.emplace_back(window);
    for (auto it = others.rbegin(); it != others.rend(); ++it)
        if (!it->isNull()) (*it)->close();
}
