/*
 * Shows an image in a window sized to it, and decodes such images from raw bytes. The constructor
 * asks shownSize for the size to draw at, scales the picture once if needed, and fits label,
 * scroll area and window around it.
 */
#include "grid/image_viewer.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <limits>

namespace {

// Room left around the window on the screen, for its frame and the panels.
constexpr double kScreenShare = 0.8;

// Takes the owner's screen, else the primary one. With no screen at all, 1024 by 768 gives room
// for 819 by 614.
QSize roomOn(const QWidget* owner) {
    const QScreen* screen = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize(1024, 768);
    return QSize(static_cast<int>(available.width() * kScreenShare),
                 static_cast<int>(available.height() * kScreenShare));
}

}  // namespace

ImageViewer::ImageViewer(const QImage& image, const QString& title, QWidget* owner)
    : QWidget(owner, Qt::Window), image_(image) {
    setObjectName(QStringLiteral("frmImageViewer"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    area_ = new QScrollArea(this);
    area_->setObjectName(QStringLiteral("imageArea"));
    area_->setAlignment(Qt::AlignCenter);
    picture_ = new QLabel(area_);
    picture_->setObjectName(QStringLiteral("imagePicture"));
    const QSize shown = shownSize();
    picture_->setPixmap(QPixmap::fromImage(
        shown == image_.size() ? image_
                               : image_.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    picture_->resize(shown);
    area_->setWidget(picture_);
    layout->addWidget(area_);
    // The frame takes room on both sides, so the window grows by it and the picture fits without
    // scroll bars.
    const int frame = 2 * area_->frameWidth();
    resize(shown + QSize(frame, frame));
}

QSize ImageViewer::shownSize() const {
    const QSize own = image_.size();
    const QSize room = roomOn(parentWidget());
    if (own.width() <= room.width() && own.height() <= room.height()) return own;
    // A very flat image could scale to nothing: 10000 by 1 in a room of 819 by 614 gives 819 by 0,
    // which is raised to 819 by 1.
    return own.scaled(room, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

namespace grid {

QImage decodeImage(const unsigned char* data, std::size_t size) {
    // The length is cast to int below, so a larger size is turned away before it can be cut short.
    if (size > static_cast<std::size_t>(std::numeric_limits<int>::max())) return {};
    // Read in place: the bytes stay where the cell holds them.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<int>(size));
    // Buffer and reader work on the caller's memory, which must stay unchanged until read()
    // returns; the image returned has pixels of its own.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the file, so a photo taken sideways comes out upright.
    reader.setAutoTransform(true);
    return reader.read();
}

}  // namespace grid
