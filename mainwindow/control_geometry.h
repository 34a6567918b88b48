// Positions and sizes of controls and of the window's outer rectangle, in twips.
#pragma once

class QMainWindow;
class QWidget;

namespace mainwindow {

// A negative width or height is not a valid value: the setters fail (Failure 380) and change nothing,
// as does a value beyond the screen's coordinate range (Failure 6).
float leftOf(const QWidget& control);
float topOf(const QWidget& control);
float widthOf(const QWidget& control);
float heightOf(const QWidget& control);
void setLeft(QWidget& control, float twips);
void setTop(QWidget& control, float twips);
void setWidth(QWidget& control, float twips);
void setHeight(QWidget& control, float twips);
// Moves and sizes in one operation.
void moveControl(QWidget& control, float left, float top, float width, float height);

// The outer rectangle of a window: its frame, borders and title bar included. The size of a
// minimized or maximized window cannot be set (Failure 384).
float outerLeft(const QWidget& window);
float outerTop(const QWidget& window);
float outerWidth(const QWidget& window);
float outerHeight(const QWidget& window);
void setOuterLeft(QWidget& window, float twips);
void setOuterTop(QWidget& window, float twips);
void setOuterWidth(QWidget& window, float twips);
void setOuterHeight(QWidget& window, float twips);

// The height of the inner area below the menu bar. When the window is too low to hold it, the main
// window leaves its central widget where it was, so it is measured from the window, not the widget.
float innerHeight(const QMainWindow& window);

}  // namespace mainwindow
