/*
 * Measures contrast from the relative luminance of two colours and shifts text towards white or
 * black until it is readable. keepTextReadable applies this to a widget's palette through
 * readableOn, which tests its candidates with contrastRatio.
 */
#include "platform/contrast.h"

#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Undoes the sRGB encoding of a 0 to 255 channel: values up to 10 take the linear branch (10 / 255
// is about 0.0392), 11 and above the power curve.
double channel(double value) {
    value /= 255.0;
    return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const QColor& colour) {
    return 0.2126 * channel(colour.red()) + 0.7152 * channel(colour.green()) +
           0.0722 * channel(colour.blue());
}

QColor mix(const QColor& from, const QColor& to, double share) {
    const auto step = [share](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * share)); };
    return QColor(step(from.red(), to.red()), step(from.green(), to.green()), step(from.blue(), to.blue()));
}

}  // namespace

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor& text, const QColor& background, double ratio) {
    if (contrastRatio(text, background) >= ratio) return text;
    const QColor target = contrastRatio(Qt::white, background) >= contrastRatio(Qt::black, background)
                              ? QColor(Qt::white)
                              : QColor(Qt::black);
    // The least step towards the target that is enough, found by halving.
    double low = 0;
    // The upper end always holds a share that passed, or 1, the target itself. Sixteen halvings
    // narrow the range to 1/65536, finer than one step of an 8-bit channel.
    double high = 1;
    for (int i = 0; i < 16; ++i) {
        const double middle = (low + high) / 2;
        (contrastRatio(mix(text, target, middle), background) >= ratio ? high : low) = middle;
    }
    return mix(text, target, high);
}

void keepTextReadable(QWidget& widget) {
    QPalette palette = widget.palette();
    bool changed = false;
    // The disabled group is left out, so disabled text keeps the style's dimmer colour.
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const QColor text = palette.color(group, QPalette::Text);
        const QColor readable = readableOn(text, palette.color(group, QPalette::Base));
        if (readable != text) {
            palette.setColor(group, QPalette::Text, readable);
            changed = true;
        }
    }
    if (changed) widget.setPalette(palette);
}

}  // namespace platform
