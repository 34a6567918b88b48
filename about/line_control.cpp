/*
 * A widget exactly as large as the line, which paintEvent fills with one colour.
 */
#include "about/line_control.h"

#include <QPainter>

#include "platform/twips.h"

namespace about {

LineControl::LineControl(QWidget* parent, double x1, double x2, double y, QColor colour, int borderWidth)
    : QWidget(parent), x1_(x1), x2_(x2), y_(y), colour_(colour), borderWidth_(borderWidth) {
    // With ends at pixels 15 and 363 the width is 363 - 15 + 1 = 349.
    const int left = platform::toPixelsX(x1);
    // Both end points are drawn.
    setGeometry(left, platform::toPixelsY(y), platform::toPixelsX(x2) - left + 1, borderWidth);
    // Clicks go through to whatever lies under the line.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void LineControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), colour_);
}

}  // namespace about
