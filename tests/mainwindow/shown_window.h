// A main window shown on the offscreen screen with a settings store of its own, and helpers that
// measure it in the pixels the twips come to.
#pragma once

#include <QTest>
#include <QWindow>
#include <cmath>
#include <memory>

#include "mainwindow/frmMain_2.h"
#include "platform/twips.h"
#include "tests/mainwindow/settings_support.h"

namespace testsupport {

// Pixels of a twips value, as the window rounds it.
inline int px(double twips) {
    return platform::toPixelsX(twips);
}
inline int pxY(double twips) {
    return platform::toPixelsY(twips);
}
// Twips of a window's outer width in pixels, in single precision as the layout computes them.
inline float outerTwips(int pixels) {
    return static_cast<float>(platform::toTwipsX(pixels));
}

class ShownWindowTest : public ::testing::Test {
  protected:
    // Shows a new main window, exposed and active.
    std::unique_ptr<frmMain_2> open() {
        auto window = std::make_unique<frmMain_2>();
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return window;
    }

    // Sets the outer width in pixels, as dragging the window's border would.
    static void setOuterWidthPixels(frmMain_2& window, int pixels) {
        const int frame = window.frameGeometry().width() - window.width();
        window.resize(pixels - frame, window.height());
    }

    PlacementStore store;
};

}  // namespace testsupport
