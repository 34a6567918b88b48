/*
 * Checks the images that packaging::desktopIcon renders, from their general shape at eight sizes
 * down to single pixels. The 32-pixel icon is the anchor: it is compared with the picture from
 * about::aboutIcon, and the icons of 64, 128 and 256 pixels are then compared with it, which ties
 * them to the same drawing.
 */
#include "packaging/desktop_icon.h"

#include <gtest/gtest.h>

#include "about/about_icon.h"

namespace {

// Counts fully opaque pixels only, so blended edge pixels with an alpha from 1 to 254 are left
// out.
int opaquePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) == 255;
    return count;
}

TEST(DesktopIconTest, EverySizeIsSquareWithAClearBackdropAndTheDrawingInside) {
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QImage icon = packaging::desktopIcon(size);
        ASSERT_EQ(icon.size(), QSize(size, size));
        ASSERT_TRUE(icon.hasAlphaChannel());
        for (const QPoint corner : {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1)})
            EXPECT_EQ(qAlpha(icon.pixel(corner)), 0) << corner.x() << "," << corner.y();
        // The drum fills about half the picture; a blank or a fully cleared image is a fault.
        const int share = 100 * opaquePixels(icon) / (size * size);
        EXPECT_GT(share, 25);
        EXPECT_LT(share, 80);
    }
}

TEST(DesktopIconTest, TheNativeSizeIsTheAboutDrawingPixelForPixel) {
    // RGB32 carries no transparency, so the backdrop is a plain colour here, read from the top
    // left pixel.
    const QImage drawing = about::aboutIcon().convertToFormat(QImage::Format_RGB32);
    const QImage icon = packaging::desktopIcon(32);
    const QRgb backdrop = drawing.pixel(0, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // A clear pixel must lie on backdrop colour, but backdrop colour within the drawing
            // may stay opaque.
            const QRgb pixel = icon.pixel(x, y);
            if (qAlpha(pixel) == 0)
                EXPECT_EQ(drawing.pixel(x, y), backdrop) << x << "," << y;
            else
                EXPECT_EQ(pixel, drawing.pixel(x, y) | 0xff000000u) << x << "," << y;
        }
}

TEST(DesktopIconTest, WholeMultiplesKeepEveryPixelSharp) {
    const QImage native = packaging::desktopIcon(32);
    for (const int factor : {2, 4, 8}) {
        SCOPED_TRACE(factor);
        const QImage icon = packaging::desktopIcon(32 * factor);
        // With a factor of 4, the block from (4, 8) to (7, 11) must equal native pixel (1, 2).
        for (int y = 0; y < icon.height(); ++y)
            for (int x = 0; x < icon.width(); ++x)
                ASSERT_EQ(icon.pixel(x, y), native.pixel(x / factor, y / factor)) << x << "," << y;
    }
}

TEST(DesktopIconTest, NoSizeBelowOne) {
    EXPECT_TRUE(packaging::desktopIcon(0).isNull());
    EXPECT_TRUE(packaging::desktopIcon(-16).isNull());
}

}  // namespace
