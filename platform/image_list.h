// An image list: pictures addressed by the numbers 1 to count().
#pragma once

#include <QPixmap>
#include <vector>

namespace platform {

class ImageList {
  public:
    void add(QPixmap picture) { pictures_.push_back(std::move(picture)); }
    int count() const { return static_cast<int>(pictures_.size()); }
    // A null pixmap for a number outside 1 to count().
    QPixmap picture(int number) const {
        return number >= 1 && number <= count() ? pictures_[static_cast<std::size_t>(number - 1)] : QPixmap();
    }

  private:
    std::vector<QPixmap> pictures_;
};

}  // namespace platform
