// The arithmetic of the pane layout and the splitter drag, without widgets.
#include <gtest/gtest.h>

#include "mainwindow/layout.h"

namespace {

using namespace mainwindow;

// One row for limitSplit: the wanted split x and the window's outer width give the expected split.
// The text in what is printed on a failure, so a row can be told from its neighbours.
struct SplitCase {
    const char* what;
    float x;
    float outerWidth;
    float split;
};

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitTest, LimitsTheSplitToTheMargins) {
    const SplitCase& c = GetParam();
    EXPECT_FLOAT_EQ(limitSplit(c.x, c.outerWidth), c.split) << c.what;
}

// The split is held between 1500 and outerWidth - 1500, and the right limit has the last word. At
// 6500 the range is 1500 to 5000. At 2000 the right limit is 500, so 4320 comes out as 500
// although that lies left of the left margin, and at 1000 it comes out as -500. A caller can
// therefore get a split below 1500, even a negative one.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTest,
    ::testing::Values(SplitCase{"first showing at the default width keeps the design edge", 4320, 6500, 4320},
                      SplitCase{"far left stops at the left margin", 200, 6500, 1500},
                      SplitCase{"negative positions stop at the left margin", -800, 6500, 1500},
                      SplitCase{"exactly the left margin", 1500, 6500, 1500},
                      SplitCase{"just inside the right margin", 4999.5f, 6500, 4999.5f},
                      SplitCase{"exactly the right margin", 5000, 6500, 5000},
                      SplitCase{"past the right margin", 5000.5f, 6500, 5000},
                      SplitCase{"a narrower window pulls the split in", 4320, 5000, 3500},
                      SplitCase{"the minimum width leaves the left margin", 4320, 3000, 1500},
                      SplitCase{"below twice the margin the right limit wins", 4320, 2000, 500},
                      SplitCase{"a minimized window's tiny width", 4320, 1000, -500},
                      SplitCase{"a wide window keeps a right-hand split", 9000, 12000, 9000}));

TEST(PaneSizesTest, GridEndsAtTheInnerWidthAndAtTheTopOfTheStatusStrip) {
    PaneInput input;
    input.x = 4320;
    input.outerWidth = 6500;
    input.innerWidth = 6380;
    input.innerHeight = 5700;
    input.gridLeft = 4440;
    input.gridTop = 2520;
    input.titlesTop = 0;
    input.titlesHeight = 300;
    input.statusHeight = 270;
    const PaneSizes sizes = paneSizes(input);
    EXPECT_FLOAT_EQ(sizes.split, 4320);
    // The width runs from gridLeft to the inner width, 6380 - 4440 = 1940; the height is what
    // gridTop and the status strip leave, 5700 - 2520 - 270 = 2910.
    EXPECT_FLOAT_EQ(sizes.gridWidth, 1940);
    EXPECT_FLOAT_EQ(sizes.gridHeight, 2910);
    // The tree starts below the titles, at 0 + 300, and gives up the titles and the strip in
    // height, 300 + 270 = 570.
    EXPECT_FLOAT_EQ(sizes.treeTop, 300);
    EXPECT_FLOAT_EQ(sizes.treeHeight, 5700 - 570);

    // The split does not move the grid's right edge.
    input.x = 6400;
    EXPECT_FLOAT_EQ(paneSizes(input).gridWidth, 1940);
    // 6400 lies past the right limit of 6500 - 1500, so the split still goes through the same
    // limiting as limitSplit.
    EXPECT_FLOAT_EQ(paneSizes(input).split, 5000);

    // Too small an inner area gives negative sizes, which the grid refuses.
    input.innerWidth = 4000;
    input.innerHeight = 2600;
    // 4000 - 4440 = -440 and 2600 - 2520 - 270 = -190: the results are not raised to zero.
    EXPECT_FLOAT_EQ(paneSizes(input).gridWidth, -440);
    EXPECT_FLOAT_EQ(paneSizes(input).gridHeight, -190);
}

TEST(PaneSizesTest, TooLowAnInnerAreaGivesANegativeTreeHeight) {
    PaneInput input;
    input.x = 4320;
    input.outerWidth = 2400;
    input.innerWidth = 2280;
    input.innerHeight = 0;
    input.gridLeft = 4440;
    input.titlesTop = 0;
    input.titlesHeight = 300;
    input.statusHeight = 270;
    const PaneSizes sizes = paneSizes(input);
    // 2400 - 1500 = 900, so the right limit wins here too. The height is 0 - 300 - 270 = -570 and
    // the width 2280 - 4440 = -2160.
    EXPECT_FLOAT_EQ(sizes.split, 900);
    EXPECT_FLOAT_EQ(sizes.treeHeight, -570);
    EXPECT_FLOAT_EQ(sizes.gridWidth, -2160);
}

// One row for dragBarLeft: x is an offset from imageLeft, not a position in the window, so it may
// be negative.
struct DragCase {
    const char* what;
    float imageLeft;
    float x;
    float outerWidth;
    float barLeft;
};

class DragTest : public ::testing::TestWithParam<DragCase> {};

TEST_P(DragTest, BarFollowsThePointerWithinTheDragMargins) {
    const DragCase& c = GetParam();
    EXPECT_FLOAT_EQ(dragBarLeft(c.imageLeft, c.x, c.outerWidth), c.barLeft) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DragTest,
    ::testing::Values(DragCase{"inside the margins", 4320, 75, 6500, 4395},
                      DragCase{"far left", 4320, -9000, 6500, 500},
                      DragCase{"just left of the margin", 4320, -3820.25f, 6500, 500},
                      DragCase{"exactly the left margin", 4320, -3820, 6500, 500},
                      DragCase{"just right of the left margin is kept", 4320, -3819.75f, 6500, 500.25f},
                      DragCase{"far right", 4320, 9000, 6500, 6000},
                      DragCase{"just left of the right margin is kept", 4320, 1679.75f, 6500, 5999.75f},
                      DragCase{"exactly the right margin", 4320, 1680, 6500, 6000},
                      DragCase{"just past the right margin", 4320, 1680.25f, 6500, 6000},
                      DragCase{"the drag margin is 500, not the layout margin", 1500, -400, 6500, 1100}));

struct BarCase {
    float imageWidth;
    float barWidth;
};

class BarStartTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(BarStartTest, BarIsHalfTheRoundedImageWidthAndTwentyShorter) {
    const BarCase& c = GetParam();
    // Left and top pass through unchanged, and the height loses 20: 5130 becomes 5110. Only the
    // width depends on the row: 151.5 rounds to 152 and halves to 76, and 1 halves to 0.
    const BarRect bar = dragBarStart(4320, 300, c.imageWidth, 5130);
    EXPECT_FLOAT_EQ(bar.left, 4320);
    EXPECT_FLOAT_EQ(bar.top, 300);
    EXPECT_FLOAT_EQ(bar.width, c.barWidth) << "image width " << c.imageWidth;
    EXPECT_FLOAT_EQ(bar.height, 5110);
}

// Halves round to the even neighbour before the whole-number halving.
INSTANTIATE_TEST_SUITE_P(Cases, BarStartTest,
                         ::testing::Values(BarCase{150, 75}, BarCase{151, 75}, BarCase{149.5f, 75},
                                           BarCase{150.5f, 75}, BarCase{151.5f, 76}, BarCase{2.5f, 1},
                                           BarCase{3.5f, 2}, BarCase{1, 0}));

}  // namespace
