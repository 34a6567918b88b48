/*
 * Draws the tree's node pictures from rows of letters instead of loading image files. Each letter
 * becomes a slot in kPalette, the slots fill an indexed image, and that image is converted to a
 * pixmap. The finished pixmaps go into the list in a fixed order. QPixmap needs the GUI
 * application to exist before any of this runs.
 */
#include "mainwindow/node_pictures.h"

#include <QImage>
#include <array>
#include <string_view>

namespace mainwindow {

namespace {

// The sixteen colours of the classic palette; the pictures use a few of them on white.
const QList<QRgb> kPalette = {
    qRgb(0, 0, 0),       qRgb(128, 0, 0),   qRgb(0, 128, 0),   qRgb(128, 128, 0),
    qRgb(0, 0, 128),     qRgb(128, 0, 128), qRgb(0, 128, 128), qRgb(192, 192, 192),
    qRgb(128, 128, 128), qRgb(255, 0, 0),   qRgb(0, 255, 0),   qRgb(255, 255, 0),
    qRgb(0, 0, 255),     qRgb(255, 0, 255), qRgb(0, 255, 255), qRgb(255, 255, 255),
};

// The results are positions in kPalette, so the two must change together. Both '.' and 'w' fall
// through to white, which makes a picture's surroundings opaque white, not transparent.
int paletteIndex(char c) {
    switch (c) {
        case 'k':
            return 0;  // black
        case 'g':
            return 8;  // grey
        case 's':
            return 7;  // silver
        case 'y':
            return 11;  // yellow
        default:
            return 15;  // white
    }
}

// The first row sets the width and every other row is read to that length unchecked, so all rows
// must be equally long.
template <std::size_t Rows>
QPixmap draw(const std::array<std::string_view, Rows>& rows) {
    const int width = static_cast<int>(rows[0].size());
    QImage image(width, static_cast<int>(Rows), QImage::Format_Indexed8);
    // The table is set before the pixels because setPixel refuses an index that the colour table
    // does not hold.
    image.setColorTable(kPalette);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           static_cast<uint>(
                               paletteIndex(rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])));
    return QPixmap::fromImage(image);
}

constexpr std::array<std::string_view, 15> kClosedFolder = {
    ".................",  //
    "..ggggg..........",  //
    ".gsyyyyg.........",  //
    "gggggggggggggggg.",  //
    "gsssssssssssssygk",  //
    "gsyyyyyyyyyyyyygk",  //
    "gsyyyyyyyyyyyyygk",  //
    "gsyyyyyyyyyyyyygk",  //
    "gsyyyyyyyyyyyyygk",  //
    "gsyyyyyyyyyyyyygk",  //
    "gsyyyyyyyyyyyyygk",  //
    "gyyyyyyyyyyyyyygk",  //
    "ggggggggggggggggk",  //
    ".kkkkkkkkkkkkkkkk",  //
    ".................",  //
};

// This picture is 18 by 16 pixels, the closed folder 17 by 15 and the page 16 by 15.
constexpr std::array<std::string_view, 16> kOpenFolder = {
    "..................",  //
    ".ggggg............",  //
    "gyyyyyg...........",  //
    "gyyyyyyggggggg....",  //
    "gyyyyyyyyyyyyyg...",  //
    "gyyyyggggggggggggg",  //
    "gyyygyyyyyyyyyyyg.",  //
    "gyyygyyyyyyyyyyyg.",  //
    "gyygyyyyyyyyyyyg..",  //
    "gyygyyyyyyyyyyyg..",  //
    "gygyyyyyyyyyyyg...",  //
    "gygyyyyyyyyyyyg...",  //
    "ggyyyyyyyyyyyg....",  //
    "ggyyyyyyyyyyyg....",  //
    "gggggggggggggg....",  //
    "..................",  //
};

constexpr std::array<std::string_view, 15> kDocumentPage = {
    "..kkkkkkkkk.....",  //
    "..kwwwwwwwkk....",  //
    "..kwwwwwwwkwk...",  //
    "..kwwwwwwwkkkk..",  //
    "..kwwwwwwwwwwk..",  //
    "..kwggggggggwk..",  //
    "..kwwwwwwwwwwk..",  //
    "..kwggggggggwk..",  //
    "..kwwwwwwwwwwk..",  //
    "..kwggggggggwk..",  //
    "..kwwwwwwwwwwk..",  //
    "..kwgggggwwwwk..",  //
    "..kwwwwwwwwwwk..",  //
    "..kkkkkkkkkkkk..",  //
    "................",  //
};

}  // namespace

// A picture's number is its place in this order, so one added in front would renumber those after
// it.
platform::ImageList nodePictures() {
    platform::ImageList list;
    list.add(draw(kClosedFolder));
    list.add(draw(kOpenFolder));
    list.add(draw(kDocumentPage));
    return list;
}

}  // namespace mainwindow
