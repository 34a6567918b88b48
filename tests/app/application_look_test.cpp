// What every window shares once main() has set the application up: the program's icon and name.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>

#include "about/frmAbout.h"
#include "app/application_look.h"
#include "login/frmLogin_2.h"
#include "mainwindow/frmMain_2.h"
#include "packaging/program_icon.h"

namespace {

// The windows are built after setUpApplicationLook and are given no icon here, so the one found on
// them has to come from the program itself.
TEST(ApplicationLook, EveryWindowCarriesTheProgramsIconAtEveryThemeSize) {
    app::setUpApplicationLook();
    EXPECT_EQ(QApplication::applicationName(), "kestrivane");
    EXPECT_EQ(QApplication::applicationVersion(), "1.0.0");
    EXPECT_EQ(QGuiApplication::desktopFileName(), "kestrivane");

    frmLogin_2 login;
    frmMain_2 main;
    frmAbout about(&main);
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("kestrivane"), QStringLiteral("a box"));
    const QImage expected = packaging::programIcon(32);
    // The list type is spelled out because the four pointers have different classes, from which no
    // common element type could be deduced.
    for (const QWidget* window : std::initializer_list<const QWidget*>{&login, &main, &about, &box}) {
        SCOPED_TRACE(window->metaObject()->className());
        const QIcon icon = window->windowIcon();
        ASSERT_FALSE(icon.isNull());
        for (const int size : packaging::kIconSizes)
            EXPECT_TRUE(icon.availableSizes().contains(QSize(size, size))) << size;
        // QImage equality also compares the pixel format, so the pixmap's image is brought to
        // ARGB32 before it is matched against the program's own picture.
        EXPECT_EQ(icon.pixmap(32, 32).toImage().convertToFormat(QImage::Format_ARGB32), expected);
    }
}

}  // namespace
