// The arithmetic of the two-pane layout and the splitter drag, in single-precision twips.
#pragma once

namespace mainwindow {

inline constexpr float kMinimumOuterWidth = 3000;
inline constexpr float kLayoutMargin = 1500;  // the split stays this far from either outer edge
inline constexpr float kDragMargin = 500;     // the drag bar stays this far from either outer edge
inline constexpr float kDragBarShortening = 20;

// What the resize handling needs before it lays out: whether the outer width must be raised.
bool belowMinimumWidth(float outerWidth);

// The split position for x: at least the margin from the left, then at most the margin from the right.
// The second limit wins, so below twice the margin the result lies left of the first.
float limitSplit(float x, float outerWidth);

struct PaneInput {
    float x = 0;  // the requested split position
    float outerWidth = 0;
    float innerWidth = 0;
    float innerHeight = 0;
    float gridLeft = 0;
    float gridTop = 0;
    float titlesTop = 0;
    float titlesHeight = 0;
    float statusHeight = 0;
};

struct PaneSizes {
    float split = 0;  // tree width and the splitter image's left edge
    // The grid ends at the inner area's right edge and at the top of the status strip, so its scroll
    // bars and its current row stay on screen. Applied only while the grid is visible; negative when
    // the inner area is too small, and then not applied.
    float gridWidth = 0;
    float gridHeight = 0;
    float treeTop = 0;
    float treeHeight = 0;  // negative when the inner area is too low: then it is not applied
};

PaneSizes paneSizes(const PaneInput& input);

struct BarRect {
    float left = 0;
    float top = 0;
    float width = 0;
    float height = 0;
};

// Where the drag bar appears when a button goes down on the splitter image.
BarRect dragBarStart(float imageLeft, float imageTop, float imageWidth, float imageHeight);

// The drag bar's left edge for a pointer at x (relative to the image) over an image at imageLeft.
// The bounds are strict: exactly the margin, or exactly the width less the margin, is kept.
float dragBarLeft(float imageLeft, float x, float outerWidth);

}  // namespace mainwindow
