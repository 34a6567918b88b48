// A straight horizontal line control, placed by its end points in twips.
#pragma once

#include <QColor>
#include <QWidget>

namespace about {

class LineControl : public QWidget {
  public:
    // From (x1, y) to (x2, y), borderWidth pixels thick, drawn downwards from y.
    LineControl(QWidget* parent, double x1, double x2, double y, QColor colour, int borderWidth);

    double x1() const { return x1_; }
    double x2() const { return x2_; }
    double y() const { return y_; }
    QColor colour() const { return colour_; }
    int borderWidth() const { return borderWidth_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double x1_;
    double x2_;
    double y_;
    QColor colour_;
    int borderWidth_;
};

}  // namespace about
