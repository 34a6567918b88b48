/*
 * Converts twips to pixels and back through the twips in one pixel, 1440 / DPI, which is 15 at 96
 * DPI. The X and Y forms ask the primary screen anew on each call.
 */
#include "platform/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>

namespace platform {

namespace {

double logicalDpi(bool horizontal) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The fallback keeps the divisions by DPI away from zero.
    if (!screen) return 96.0;
    const double dpi = horizontal ? screen->logicalDotsPerInchX() : screen->logicalDotsPerInchY();
    return dpi > 0 ? dpi : 96.0;
}

}  // namespace

int toPixelsAt(double twips, double dpi) {
    return static_cast<int>(std::lround(twips / (1440.0 / dpi)));
}
double toTwipsAt(int pixels, double dpi) {
    return pixels * (1440.0 / dpi);
}

double twipsPerPixelX() {
    return 1440.0 / logicalDpi(true);
}
double twipsPerPixelY() {
    return 1440.0 / logicalDpi(false);
}

int toPixelsX(double twips) {
    return toPixelsAt(twips, logicalDpi(true));
}
int toPixelsY(double twips) {
    return toPixelsAt(twips, logicalDpi(false));
}
double toTwipsX(int pixels) {
    return toTwipsAt(pixels, logicalDpi(true));
}
double toTwipsY(int pixels) {
    return toTwipsAt(pixels, logicalDpi(false));
}

// Each number is rounded alone: at 96 DPI, left 7 and width 7 both give 0, though 14 twips would
// give 1.
QRect toPixels(double left, double top, double width, double height) {
    return QRect(toPixelsX(left), toPixelsY(top), toPixelsX(width), toPixelsY(height));
}

}  // namespace platform
