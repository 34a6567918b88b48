#include "packaging/desktop_icon.h"

#include <QPoint>
#include <vector>

#include "about/about_icon.h"

namespace packaging {

namespace {

// The drawing sits on a flat grey square that looks wrong on a panel or a dark menu: clear the
// backdrop, but only where it reaches the edge, so a grey inside the picture stays.
void clearBackdrop(QImage& image) {
    const QRgb backdrop = image.pixel(0, 0);
    const QRgb clear = qRgba(0, 0, 0, 0);
    std::vector<QPoint> pending;
    for (int x = 0; x < image.width(); ++x) {
        pending.emplace_back(x, 0);
        pending.emplace_back(x, image.height() - 1);
    }
    for (int y = 0; y < image.height(); ++y) {
        pending.emplace_back(0, y);
        pending.emplace_back(image.width() - 1, y);
    }
    while (!pending.empty()) {
        const QPoint point = pending.back();
        pending.pop_back();
        if (!image.valid(point) || image.pixel(point) != backdrop) continue;
        image.setPixel(point, clear);
        pending.emplace_back(point.x() + 1, point.y());
        pending.emplace_back(point.x() - 1, point.y());
        pending.emplace_back(point.x(), point.y() + 1);
        pending.emplace_back(point.x(), point.y() - 1);
    }
}

}  // namespace

QImage desktopIcon(int size) {
    if (size < 1) return {};
    QImage drawing = about::aboutIcon().convertToFormat(QImage::Format_ARGB32);
    clearBackdrop(drawing);
    // Premultiplied, so smoothing blends no colour in from the cleared pixels.
    drawing.convertTo(QImage::Format_ARGB32_Premultiplied);
    const int base = drawing.width();
    const int sharp = base * ((size + base - 1) / base);
    QImage icon = drawing.scaled(sharp, sharp, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    if (sharp != size) icon = icon.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return icon.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace packaging
