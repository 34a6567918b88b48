// The program's icon for the about dialog: 32 x 32 pixels in 16 colours, drawn here.
#pragma once

#include <QImage>

namespace about {

// An indexed image whose colour table holds the 16 standard colours.
QImage aboutIcon();

}  // namespace about
