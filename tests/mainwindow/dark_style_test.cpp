// Under a dark style whose palette leaves text a little dim, the grid's and the tree's text and
// the login boxes' text reach a readable contrast, and the login boxes are tall enough for their
// letters' descenders: real widgets under Fusion with a dark palette.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QStyle>
#include <QStyleFactory>
#include <QTableView>
#include <QTreeView>

#include "login/frmLogin_2.h"
#include "platform/contrast.h"
#include "tests/support/signed_in_window.h"
#include "tests/support/temp_sqlite.h"

namespace {

// A dark palette as dark styles ship them, its text at about 4.3:1 on its base.
QPalette dimDarkPalette() {
    QPalette dark;
    const QColor base(0x2a, 0x2a, 0x2a);
    const QColor text(0x8c, 0x8c, 0x8c);
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, QColor(0x32, 0x32, 0x32));
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, text);
    return dark;
}

class DarkStyleTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        previousStyle = QApplication::style()->name();
        previousPalette = QApplication::palette();
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(dimDarkPalette());
    }
    static void TearDownTestSuite() {
        QApplication::setStyle(QStyleFactory::create(previousStyle));
        QApplication::setPalette(previousPalette);
    }

    static void expectReadable(const QWidget& widget) {
        const QPalette& palette = widget.palette();
        EXPECT_GE(platform::contrastRatio(palette.color(QPalette::Active, QPalette::Text),
                                          palette.color(QPalette::Active, QPalette::Base)),
                  4.5)
            << widget.objectName().toStdString();
    }

    static inline QString previousStyle;
    static inline QPalette previousPalette;
};

TEST_F(DarkStyleTest, ThePaletteUnderTestIsDimAsFound) {
    const QPalette dark = dimDarkPalette();
    const double ratio = platform::contrastRatio(dark.color(QPalette::Text), dark.color(QPalette::Base));
    EXPECT_NEAR(ratio, 4.27, 0.02);
    // Against the guideline's own figures: black on white is 21, a colour on itself 1.
    EXPECT_NEAR(platform::contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(platform::contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
}

TEST_F(DarkStyleTest, TheGridAndTheTreeDrawReadableText) {
    testsupport::TempSqlite file(
        "create table T (ID integer primary key, NAME text);"
        "insert into T values (1, 'gypsy'), (2, null);",
        "kv.db");
    testsupport::SignedInWindow session;
    session.signIn(file.path(), "kv");
    ASSERT_TRUE(session.openTable("T   (Table)"));
    expectReadable(*session.window->DBGrid1);
    expectReadable(*session.window->tvTreeView);

    // A NULL is drawn no brighter than a value (and in italics), yet still readable.
    const QColor base = session.window->DBGrid1->palette().color(QPalette::Base);
    const QVariant nullColour = session.model().index(1, 1).data(Qt::ForegroundRole);
    ASSERT_TRUE(nullColour.canConvert<QColor>());
    EXPECT_GE(platform::contrastRatio(nullColour.value<QColor>(), base), 4.5);
    EXPECT_LE(platform::contrastRatio(nullColour.value<QColor>(), base),
              platform::contrastRatio(session.window->DBGrid1->palette().color(QPalette::Text), base));
}

TEST_F(DarkStyleTest, TheLoginBoxesHoldTheirLettersWholeAndReadable) {
    frmLogin_2 dialog;
    for (const char* name : {"txtDbname", "txtUserName", "txtPassword", "txtSchemaName"}) {
        SCOPED_TRACE(name);
        const auto* box = dialog.findChild<QLineEdit*>(QString::fromLatin1(name));
        ASSERT_NE(box, nullptr);
        // The style's own height for one line of this font, descenders included.
        EXPECT_GE(box->height(), box->sizeHint().height());
        expectReadable(*box);
    }
}

}  // namespace
