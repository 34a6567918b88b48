#include "about/about_icon.h"

#include <QPainter>
#include <QPolygon>

namespace about {

namespace {

// The 16 colours of the classic display palette.
QList<QRgb> standardColours() {
    return {qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
            qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
            qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
            qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255)};
}

// A database drum of three stacked discs with a magnifying glass over it.
void paint(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor outline(0, 0, 0);
    const QColor side(0, 128, 128);
    const QColor top(0, 255, 255);

    painter.setPen(outline);
    for (int disc = 2; disc >= 0; --disc) {
        const int y = 6 + disc * 7;
        painter.setBrush(side);
        painter.drawRect(3, y + 3, 20, 7);
        painter.drawEllipse(3, y + 6, 20, 6);
        painter.setPen(Qt::NoPen);
        painter.drawRect(4, y + 4, 19, 6);
        painter.setPen(outline);
        painter.setBrush(top);
        painter.drawEllipse(3, y, 20, 6);
    }

    // The glass: a white lens ringed in dark blue, and a brown handle.
    painter.setPen(QPen(QColor(128, 0, 0), 3));
    painter.drawLine(25, 25, 30, 30);
    painter.setPen(QPen(QColor(0, 0, 128), 2));
    painter.setBrush(QColor(255, 255, 255));
    painter.drawEllipse(15, 15, 11, 11);
    painter.setPen(QColor(255, 255, 0));
    painter.drawPoint(18, 18);
    painter.drawPoint(19, 18);
    painter.drawPoint(18, 19);
}

}  // namespace

QImage aboutIcon() {
    QImage canvas(32, 32, QImage::Format_RGB32);
    canvas.fill(QColor(192, 192, 192));
    {
        QPainter painter(&canvas);
        paint(painter);
    }
    return canvas.convertToFormat(QImage::Format_Indexed8, standardColours(),
                                  Qt::ThresholdDither | Qt::AvoidDither);
}

}  // namespace about
