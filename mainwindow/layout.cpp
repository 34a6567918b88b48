#include "mainwindow/layout.h"

#include <cmath>

namespace mainwindow {

bool belowMinimumWidth(float outerWidth) {
    return outerWidth < kMinimumOuterWidth;
}

float limitSplit(float x, float outerWidth) {
    if (x < kLayoutMargin) x = kLayoutMargin;
    const float right = outerWidth - kLayoutMargin;
    // At an outer width of 2000, x is first raised to 1500 and then cut to 500; from 3000 up the
    // two limits no longer conflict.
    if (x > right) x = right;
    return x;
}

PaneSizes paneSizes(const PaneInput& input) {
    PaneSizes sizes;
    sizes.split = limitSplit(input.x, input.outerWidth);
    sizes.gridWidth = input.innerWidth - input.gridLeft;
    sizes.gridHeight = input.innerHeight - input.statusHeight - input.gridTop;
    sizes.treeTop = input.titlesHeight;
    sizes.treeHeight = input.innerHeight - (input.titlesTop + input.titlesHeight + input.statusHeight);
    return sizes;
}

BarRect dragBarStart(float imageLeft, float imageTop, float imageWidth, float imageHeight) {
    // Rounded half to even, then halved with the remainder dropped.
    const long whole = std::lrint(static_cast<double>(imageWidth));
    return BarRect{imageLeft, imageTop, static_cast<float>(whole / 2), imageHeight - kDragBarShortening};
}

float dragBarLeft(float imageLeft, float x, float outerWidth) {
    const float position = imageLeft + x;
    if (position < kDragMargin) return kDragMargin;
    if (position > outerWidth - kDragMargin) return outerWidth - kDragMargin;
    return position;
}

}  // namespace mainwindow
