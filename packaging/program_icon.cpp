#include "packaging/program_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

// The drawing sits in a static library, whose resources are linked only when asked for by name;
// Qt's macro must stand outside any namespace.
static void loadDrawing() {
    Q_INIT_RESOURCE(kestrivane_icon);
}

namespace packaging {

QImage programIcon(int size) {
    if (size < 1) return {};
    loadDrawing();
    QSvgRenderer renderer(QStringLiteral(":/kestrivane/kestrivane.svg"));
    if (!renderer.isValid()) return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
    }
    return image.convertToFormat(QImage::Format_ARGB32);
}

QIcon programWindowIcon() {
    QIcon icon;
    for (const int size : kIconSizes) icon.addPixmap(QPixmap::fromImage(programIcon(size)));
    return icon;
}

}  // namespace packaging
