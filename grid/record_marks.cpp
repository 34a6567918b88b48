#include "grid/record_marks.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace gridmarks {

QPixmap pencil(int size, const QColor& color) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    // The shaft from upper right to lower left, its point at the lower left corner.
    const QPolygonF shaft{
        {0.62 * s, 0.08 * s}, {0.92 * s, 0.38 * s}, {0.38 * s, 0.92 * s}, {0.08 * s, 0.62 * s}};
    const QPolygonF point{{0.08 * s, 0.62 * s}, {0.38 * s, 0.92 * s}, {0.04 * s, 0.96 * s}};
    painter.setPen(QPen(color, std::max(1.0, s / 12)));
    painter.setBrush(Qt::NoBrush);
    painter.drawPolygon(shaft);
    painter.setBrush(color);
    painter.drawPolygon(point);
    // The cap's edge.
    painter.drawLine(QPointF(0.52 * s, 0.18 * s), QPointF(0.82 * s, 0.48 * s));
    return pixmap;
}

QPixmap blank(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

}  // namespace gridmarks
