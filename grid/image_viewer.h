// A small window showing an image held in a cell: at its own size, or scaled down to fit the screen.
#pragma once

#include <QImage>
#include <QWidget>

class QLabel;
class QScrollArea;

class ImageViewer : public QWidget {
    Q_OBJECT

  public:
    // A window of its own over `owner`, gone when closed or with its owner.
    ImageViewer(const QImage& image, const QString& title, QWidget* owner);

    const QImage& image() const { return image_; }
    // The size the image is drawn at: its own, or less so that the window fits the screen.
    QSize shownSize() const;

  private:
    QImage image_;
    QLabel* picture_ = nullptr;
    QScrollArea* area_ = nullptr;
};

namespace grid {

// Decodes an image from bytes without copying them first; a null image when they hold none Qt reads.
QImage decodeImage(const unsigned char* data, std::size_t size);

}  // namespace grid
