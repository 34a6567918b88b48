// The transparent image the user drags to move the split: a west-east sizing pointer, and its mouse
// button and move events with the pointer's position relative to itself, in twips.
#pragma once

#include <QWidget>

class SplitterImage : public QWidget {
    Q_OBJECT

  public:
    explicit SplitterImage(QWidget* parent = nullptr);

  signals:
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, float x, float y);
    void mouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers shift, float x, float y);
    void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, float x, float y);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};
