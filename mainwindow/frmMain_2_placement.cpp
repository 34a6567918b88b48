// The main window's load and unload handling: the saved placement, closing the other windows, and
// the Close command's effect.
#include <QCloseEvent>
#include <QPointer>
#include <QShowEvent>
#include <QWindow>

#include "app/current_error.h"
#include "mainwindow/control_geometry.h"
#include "mainwindow/frmMain_2.h"
#include "mainwindow/placement_text.h"
#include "platform/app_title.h"
#include "platform/dialogs.h"
#include "platform/open_windows.h"
#include "platform/settings.h"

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

void frmMain_2::setVisible(bool visible) {
    QMainWindow::setVisible(visible);
    if (visible && placedAt_) {
        const QPoint wanted = *placedAt_;
        placedAt_.reset();
        // Some platforms nudge a window that starts partly off the screen; the saved place wins. The
        // window handle knows where the platform put it before the widget hears of it.
        QWindow* const handle = windowHandle();
        if (handle && handle->framePosition() != wanted) handle->setFramePosition(wanted);
    }
}

void frmMain_2::loadPlacement() {
    // A value the window cannot take (a hand-edited negative width, say) is passed over rather than
    // ending the program.
    SkipOnFailure skip;
    for (const PlacementKey& entry : kPlacement) {
        const std::string text =
            platform::readSetting(kApplicationTitle, kSection, entry.key, placementText(entry.fallback));
        const float value = placementValue(text, entry.fallback);
        skip.step([&] { entry.apply(*this, value); });
    }
    placedAt_ = frameGeometry().topLeft();
}

void frmMain_2::closeEvent(QCloseEvent* event) {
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

void frmMain_2::savePlacement() {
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
