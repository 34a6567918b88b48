// The text form of the stored placement, both ways.
#include <gtest/gtest.h>

#include <QLocale>

#include "mainwindow/placement_text.h"

namespace {

using mainwindow::placementText;
using mainwindow::placementValue;

// Pins how a single-precision number becomes stored text and comes back, including the fallback
// for unreadable text. The default locale is shared by the whole process, so the fixture sets US
// English before a test and the system's locale after it. Expected decimal points then don't
// depend on the machine, and the German test's switch doesn't leak.
class PlacementTextTest : public ::testing::Test {
  protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

TEST_F(PlacementTextTest, WritesTheGeneralSinglePrecisionForm) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {6500, "6500"},
        {1000, "1000"},
        {-1200, "-1200"},
        {0, "0"},
        {1234567, "1234567"},        // no group separators
        {12345678, "1.234568E+07"},  // at most seven significant digits
        {7.5f, "7.5"},
        {-22.5f, "-22.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(placementText(c.value), c.text) << c.value;
}

TEST_F(PlacementTextTest, ReadsNumbersAndFallsBackForAnythingElse) {
    const struct {
        const char* text;
        float value;
    } cases[] = {
        {"6500", 6500}, {"-1200", -1200}, {" 42 ", 42}, {"7.5", 7.5f}, {"1e3", 1000},
        {"", -1},       {"abc", -1},      {"12px", -1}, {"inf", -1},   {"nan", -1},
    };
    // The fallback is -1, so "12px" giving -1 shows that the whole text must be a number; its
    // leading 12 is not taken.
    for (const auto& c : cases) EXPECT_FLOAT_EQ(placementValue(c.text, -1), c.value) << '"' << c.text << '"';
}

TEST_F(PlacementTextTest, UsesTheUsersDecimalSeparatorBothWays) {
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(placementText(7.5f), "7,5");
    EXPECT_EQ(placementText(12345), "12345");  // still no group separator
    EXPECT_FLOAT_EQ(placementValue("7,5", -1), 7.5f);
    EXPECT_FLOAT_EQ(placementValue("-1200", -1), -1200);
}

TEST_F(PlacementTextTest, EveryWrittenTextReadsBackToTheSameNumber) {
    // 16777216 has eight digits and is written as 1.677722E+07, which reads back as 16777220.
    // Floats there are 2 apart, so that is two steps off and within the four EXPECT_FLOAT_EQ
    // allows.
    for (const float value : {-32768.f, -1.f, 15.f, 1005.f, 6495.f, 7.5f, 102400.f, 16777216.f})
        EXPECT_FLOAT_EQ(placementValue(placementText(value), 0), value) << value;
}

}  // namespace
