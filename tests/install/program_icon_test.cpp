#include "packaging/program_icon.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>

namespace {

int visiblePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > 0;
    return count;
}

TEST(ProgramIconTest, EverySizeIsSquareWithAClearBackdropAndTheDrawingInside) {
    for (const int size : packaging::kIconSizes) {
        SCOPED_TRACE(size);
        const QImage icon = packaging::programIcon(size);
        ASSERT_EQ(icon.size(), QSize(size, size));
        ASSERT_TRUE(icon.hasAlphaChannel());
        for (const QPoint corner : {QPoint(0, 0), QPoint(size - 1, 0), QPoint(0, size - 1)})
            EXPECT_EQ(qAlpha(icon.pixel(corner)), 0) << corner.x() << "," << corner.y();
        // The drum and the glass cover about half the square; a blank or a filled square is a fault.
        const int share = 100 * visiblePixels(icon) / (size * size);
        EXPECT_GT(share, 35);
        EXPECT_LT(share, 80);
    }
}

// Drawn as vectors, the icon keeps its shape at every size: the large one scaled down matches the
// small one rendered directly, which a picture enlarged from 32 pixels would not.
TEST(ProgramIconTest, SmallSizesAreTheLargeDrawingScaledDown) {
    const QImage large = packaging::programIcon(256);
    for (const int size : {32, 64, 128}) {
        SCOPED_TRACE(size);
        const QImage direct = packaging::programIcon(size);
        const QImage scaled = large.scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        int far = 0;
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                far += std::abs(qAlpha(direct.pixel(x, y)) - qAlpha(scaled.pixel(x, y))) > 96;
        EXPECT_LT(far, size * size / 50) << "pixels whose cover differs much";
    }
}

TEST(ProgramIconTest, TheSourceIsAScalableDrawingOfTheThemesSquare) {
    QFile file(QString::fromLocal8Bit(qgetenv("KV_SOURCE_DIR")) +
               QStringLiteral("/packaging/kestrivane.svg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    QXmlStreamReader svg(&file);
    ASSERT_TRUE(svg.readNextStartElement());
    EXPECT_EQ(svg.name(), QStringLiteral("svg"));
    EXPECT_EQ(svg.attributes().value(QStringLiteral("viewBox")), QStringLiteral("0 0 128 128"));
}

TEST(ProgramIconTest, NoSizeBelowOne) {
    EXPECT_TRUE(packaging::programIcon(0).isNull());
    EXPECT_TRUE(packaging::programIcon(-16).isNull());
}

}  // namespace
