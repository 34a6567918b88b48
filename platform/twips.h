// Twips (1/1440 inch) to device-independent pixels and back, by the screen's logical DPI.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace platform {

// At a given logical DPI: whole pixels nearest the twips (halves away from zero), and back.
int toPixelsAt(double twips, double dpi);
double toTwipsAt(int pixels, double dpi);

double twipsPerPixelX();
double twipsPerPixelY();

int toPixelsX(double twips);
int toPixelsY(double twips);
double toTwipsX(int pixels);
double toTwipsY(int pixels);

QRect toPixels(double left, double top, double width, double height);

}  // namespace platform
