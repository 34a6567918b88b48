// Contrast between text and its background, as the accessibility guidelines measure it.
#pragma once

#include <QColor>

class QWidget;

namespace platform {

// The least contrast ratio text needs against its background to be read comfortably.
inline constexpr double kReadableContrast = 4.5;

// From 1 (the same colour) to 21 (black on white).
double contrastRatio(const QColor& a, const QColor& b);

// `text` itself when it reaches the ratio on `background`; otherwise the nearest colour towards
// white or black (whichever lies further from the background) that does.
QColor readableOn(const QColor& text, const QColor& background, double ratio = kReadableContrast);

// Raises the widget's text colour (QPalette::Text against QPalette::Base) to a readable one, for a
// style whose palette leaves it too dim.
void keepTextReadable(QWidget& widget);

}  // namespace platform
