// The program's icon, drawn once as packaging/kestrivane.svg: for the icon theme and every window.
#pragma once

#include <QIcon>
#include <QImage>

namespace packaging {

// The drawing rendered as a square ARGB image of size x size pixels; null for a size below 1.
QImage programIcon(int size);

// The drawing at the icon theme's sizes, for windows, task bars and switchers.
QIcon programWindowIcon();

// The sizes of the icon theme's pictures.
inline constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

}  // namespace packaging
