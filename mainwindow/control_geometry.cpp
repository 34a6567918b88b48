/*
 * Translates between twips, in which callers give positions and sizes, and the whole pixels that
 * Qt widgets hold. Getters convert the widget's current geometry; setters check and round the
 * value before they touch the widget, so a failure leaves it unchanged. Rounding means a value may
 * read back differently: at 15 twips a pixel, 100 twips become 7 pixels and read back as 105. The
 * outer functions work on the window's frame rectangle, the others on the widget itself.
 */
#include "mainwindow/control_geometry.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QWidget>
#include <cmath>
#include <limits>

#include "failure/failure.h"
#include "platform/twips.h"

namespace mainwindow {

namespace {

Failure invalidValue() {
    return Failure(380, "Invalid property value");
}
Failure cannotSize() {
    return Failure(384, "A form can't be moved or sized while minimized or maximized");
}

// Widget coordinates are ints; keep well inside them so that sums of positions cannot overflow.
constexpr double kPixelLimit = 1 << 24;

int pixelsX(float twips) {
    const double pixels = std::round(twips / platform::twipsPerPixelX());
    // Checked before the cast, because casting NaN or a double beyond int's range is undefined.
    // The limit itself, 16777216 either way, is still accepted.
    if (!std::isfinite(pixels) || std::fabs(pixels) > kPixelLimit) throw failures::overflow();
    return static_cast<int>(pixels);
}

int pixelsY(float twips) {
    const double pixels = std::round(twips / platform::twipsPerPixelY());
    if (!std::isfinite(pixels) || std::fabs(pixels) > kPixelLimit) throw failures::overflow();
    return static_cast<int>(pixels);
}

int sizePixelsX(float twips) {
    // Tested before rounding: at 15 twips a pixel, -1 twip would round to 0 pixels and pass as a
    // valid size.
    if (twips < 0) throw invalidValue();
    return pixelsX(twips);
}

int sizePixelsY(float twips) {
    if (twips < 0) throw invalidValue();
    return pixelsY(twips);
}

float twipsX(int pixels) {
    return static_cast<float>(platform::toTwipsX(pixels));
}
float twipsY(int pixels) {
    return static_cast<float>(platform::toTwipsY(pixels));
}

// The outer setters call this first, so on a minimized or maximized window Failure 384 comes
// before any complaint about the value.
void checkSizable(const QWidget& window) {
    if (window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) throw cannotSize();
}

}  // namespace

float leftOf(const QWidget& control) {
    return twipsX(control.x());
}
float topOf(const QWidget& control) {
    return twipsY(control.y());
}
float widthOf(const QWidget& control) {
    return twipsX(control.width());
}
float heightOf(const QWidget& control) {
    return twipsY(control.height());
}

void setLeft(QWidget& control, float twips) {
    control.move(pixelsX(twips), control.y());
}
void setTop(QWidget& control, float twips) {
    control.move(control.x(), pixelsY(twips));
}
void setWidth(QWidget& control, float twips) {
    control.resize(sizePixelsX(twips), control.height());
}
void setHeight(QWidget& control, float twips) {
    control.resize(control.width(), sizePixelsY(twips));
}

void moveControl(QWidget& control, float left, float top, float width, float height) {
    // All four values are converted before setGeometry runs, so one bad value stops the whole
    // move.
    control.setGeometry(pixelsX(left), pixelsY(top), sizePixelsX(width), sizePixelsY(height));
}

float outerLeft(const QWidget& window) {
    return twipsX(window.frameGeometry().x());
}
float outerTop(const QWidget& window) {
    return twipsY(window.frameGeometry().y());
}
float outerWidth(const QWidget& window) {
    return twipsX(window.frameGeometry().width());
}
float outerHeight(const QWidget& window) {
    return twipsY(window.frameGeometry().height());
}

// For a window, move() places the frame's top left corner.
void setOuterLeft(QWidget& window, float twips) {
    checkSizable(window);
    window.move(pixelsX(twips), window.frameGeometry().y());
}

void setOuterTop(QWidget& window, float twips) {
    checkSizable(window);
    window.move(window.frameGeometry().x(), pixelsY(twips));
}

void setOuterWidth(QWidget& window, float twips) {
    checkSizable(window);
    // resize() takes the size without the frame, so the frame's share is subtracted. With 10
    // pixels of frame, a request for 100 makes the inside 90 wide; a request for 4 is held at 0.
    const int frame = window.frameGeometry().width() - window.width();
    window.resize(std::max(0, sizePixelsX(twips) - frame), window.height());
}

void setOuterHeight(QWidget& window, float twips) {
    checkSizable(window);
    const int frame = window.frameGeometry().height() - window.height();
    window.resize(window.width(), std::max(0, sizePixelsY(twips) - frame));
}

float innerHeight(const QMainWindow& window) {
    const QWidget* bar = window.menuWidget();
    // QRect::bottom() is the last row inside the bar, hence the + 1: a bar 22 high at the top has
    // its bottom at 21. isHidden() is false for a bar whose window is not shown yet, so such a bar
    // still counts.
    const int menu = bar && !bar->isHidden() ? bar->geometry().bottom() + 1 : 0;
    return twipsY(std::max(0, window.height() - menu));
}

}  // namespace mainwindow
