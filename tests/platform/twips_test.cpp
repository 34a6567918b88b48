// Twips to pixels and back at the two densities a desktop most often has: 15 and 10 twips a pixel.
#include <gtest/gtest.h>

#include "platform/twips.h"

namespace {

// Checks both directions of the conversion with the density passed in, so the results don't depend
// on a screen. There are 1440 twips to an inch; going to pixels rounds to the nearest whole one,
// halves away from zero, while going to twips is exact.
TEST(Twips, ToPixelsAtNinetySixAndOneHundredFortyFourDpi) {
    struct Case {
        double twips;
        int at96;
        int at144;
    };
    const Case cases[] = {
        {0, 0, 0},
        {4, 0, 0},
        {5, 0, 1},
        {7, 0, 1},
        {7.5, 1, 1},
        {8, 1, 1},
        {15, 1, 2},
        {22, 1, 2},
        {23, 2, 2},
        {495, 33, 50},
        {1440, 96, 144},
        {4320, 288, 432},
        {10275, 685, 1028},
        {-5, 0, -1},
        {-7.5, -1, -1},
        {-15, -1, -2},
        {64, 4, 6},
        {6855, 457, 686},
        {1e9, 66666667, 100000000},
    };
    // At 144 DPI, 10275 twips are 1027.5 pixels and become 1028, while -5 twips are -0.5 and
    // become -1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.twips);
        EXPECT_EQ(platform::toPixelsAt(c.twips, 96), c.at96);
        EXPECT_EQ(platform::toPixelsAt(c.twips, 144), c.at144);
    }
}

// Whole pixels need no rounding here: 67 pixels are 67 * 15 = 1005 twips at 96 DPI and 670 at 144.
TEST(Twips, ToTwipsAtNinetySixAndOneHundredFortyFourDpi) {
    struct Case {
        int pixels;
        double at96;
        double at144;
    };
    const Case cases[] = {{0, 0, 0}, {1, 15, 10}, {-1, -15, -10}, {67, 1005, 670}, {685, 10275, 6850}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixels);
        EXPECT_DOUBLE_EQ(platform::toTwipsAt(c.pixels, 96), c.at96);
        EXPECT_DOUBLE_EQ(platform::toTwipsAt(c.pixels, 144), c.at144);
    }
}

}  // namespace
