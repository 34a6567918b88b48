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

// The offscreen screen's 96 DPI: 15 twips a pixel, written out rather than asked of the conversion
// under test.
inline constexpr double kTwipsPerPixel = 15.0;

// Pixels of a twips value, the nearest whole pixel (halves away from zero).
inline int px(double twips) {
    return static_cast<int>(std::lround(twips / kTwipsPerPixel));
}
inline int pxY(double twips) {
    return px(twips);
}
// Twips of a window's outer width in pixels, in single precision as the layout computes them.
inline float outerTwips(int pixels) {
    return static_cast<float>(pixels * kTwipsPerPixel);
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
