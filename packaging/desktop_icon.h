// The program's icon for desktop menus: the about dialog's drawing on a clear backdrop, at any size.
#pragma once

#include <QImage>

namespace packaging {

// A square ARGB image of size x size pixels, null for a size below 1. Whole multiples of the
// drawing's 32 pixels keep its pixels sharp; other sizes are smoothed down from the next multiple.
QImage desktopIcon(int size);

}  // namespace packaging
