#include "mainwindow/splitter_image.h"

#include <QMouseEvent>

#include "platform/twips.h"

namespace {

float twipsX(const QMouseEvent& event) {
    return static_cast<float>(event.position().x() * platform::twipsPerPixelX());
}
float twipsY(const QMouseEvent& event) {
    return static_cast<float>(event.position().y() * platform::twipsPerPixelY());
}

}  // namespace

SplitterImage::SplitterImage(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SizeHorCursor);
    // No picture and no background: whatever lies beneath shows through.
    setAttribute(Qt::WA_NoSystemBackground);
    setAutoFillBackground(false);
    // Moves are reported with no button held too, as the image's own mouse-move event would be.
    setMouseTracking(true);
}

// Qt grabs the mouse for a widget while a button is held on it, so moves and the release arrive
// here even after the pointer has left the image.
void SplitterImage::mousePressEvent(QMouseEvent* event) {
    emit mouseDown(event->button(), event->modifiers(), twipsX(*event), twipsY(*event));
}

void SplitterImage::mouseMoveEvent(QMouseEvent* event) {
    emit mouseMove(event->buttons(), event->modifiers(), twipsX(*event), twipsY(*event));
}

void SplitterImage::mouseReleaseEvent(QMouseEvent* event) {
    emit mouseUp(event->button(), event->modifiers(), twipsX(*event), twipsY(*event));
}
