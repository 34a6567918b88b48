// The about dialog as a real widget on the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <functional>
#include <memory>

#include "about/frmAbout.h"
#include "about/line_control.h"
#include "about/start_sys_info.h"
#include "platform/dialogs.h"
#include "tests/about/mark_support.h"
#include "tests/about/registry_fixture.h"

namespace {

void expectOffscreenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->logicalDotsPerInchX(), 96.0);
    ASSERT_EQ(screen->logicalDotsPerInchY(), 96.0);
}

// Each test gets its own registry file, scripted message boxes and a visible owner window, so the
// tests can check what the dialog reads and reports without touching the machine's registry.
class AboutDialogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The test keeps a share of the installed object, because the assertions later read back
        // from it which boxes were shown.
        dialogs = std::make_shared<platform::ScriptedDialogs>();
        platform::installDialogs(dialogs);
        owner.setGeometry(120, 90, 900, 640);
        owner.show();
    }

    // The dialog shown without blocking, active, as the user meets it.
    std::unique_ptr<frmAbout> shown() {
        // The dialog has both a parent and a unique_ptr. That works because the pointer goes
        // first: a destroyed child leaves its parent's list, so the owner does not delete it
        // again.
        auto dialog = std::make_unique<frmAbout>(&owner);
        dialog->show();
        // Keyboard focus exists only in an active window. Without this wait,
        // QApplication::focusWidget() could still be null when a test sends it a key.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return dialog;
    }

    // Declared first and therefore destroyed last: the test's registry stays installed until the
    // owner window is gone.
    testsupport::RegistryFixture registry;
    std::shared_ptr<platform::ScriptedDialogs> dialogs;
    QWidget owner;
};

TEST_F(AboutDialogTest, TextsAfterLoading) {
    frmAbout dialog(&owner);
    EXPECT_EQ(dialog.windowTitle(), "About kestrivane");
    const struct {
        const char* name;
        const char* text;
    } texts[] = {{"lblTitle", "kestrivane"},
                 {"lblVersion", "Version 1.0.0"},
                 {"lblDescription", "App Description"},
                 {"lblDisclaimer", "Warning: ..."},
                 {"cmdOK", "OK"},
                 {"cmdSysInfo", "&System Info..."}};
    for (const auto& t : texts) {
        const QWidget* control = dialog.findChild<QWidget*>(t.name);
        ASSERT_NE(control, nullptr) << t.name;
        const QString text = control->property("text").toString();
        EXPECT_EQ(text, t.text) << t.name;
    }
    for (const QLabel* label : {dialog.lblTitle, dialog.lblDescription, dialog.lblDisclaimer})
        EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black))
            << label->objectName().toStdString();
}

// Under a dark desktop palette the dialog follows it, except where the form fixes a colour: black
// for three labels, light grey behind the icon, grey and white for the etched line.
TEST_F(AboutDialogTest, ADarkPaletteIsFollowedWhereTheFormFixesNoColour) {
    // The application palette is shared by the whole process, so it is put back at the end;
    // otherwise later tests would run under the dark one.
    const QPalette saved = QApplication::palette();
    QPalette dark(QColor(230, 230, 230), QColor(45, 45, 48));
    dark.setColor(QPalette::WindowText, QColor(230, 230, 230));
    QApplication::setPalette(dark);
    {
        // Built after the palette is set, and inside a block so that it is gone before the old
        // palette returns. The checks are EXPECT and not ASSERT, because an early return would
        // skip that restore.
        frmAbout dialog(&owner);
        EXPECT_EQ(dialog.palette().color(QPalette::Window), QColor(45, 45, 48));
        EXPECT_EQ(dialog.lblVersion->palette().color(QPalette::WindowText), QColor(230, 230, 230));
        EXPECT_EQ(dialog.cmdOK->palette().color(QPalette::ButtonText), dark.color(QPalette::ButtonText));
        for (const QLabel* label : {dialog.lblTitle, dialog.lblDescription, dialog.lblDisclaimer})
            EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black))
                << label->objectName().toStdString();
        EXPECT_EQ(dialog.picIcon->palette().color(QPalette::Window), QColor(192, 192, 192));
    }
    QApplication::setPalette(saved);
}

// Places in pixels on the offscreen screen (96 DPI, 15 twips a pixel), worked out by hand from the
// form's twips, so that a wrong conversion or a slip in the form shows.
TEST_F(AboutDialogTest, ControlsSitWhereTheFormPlacesThem) {
    expectOffscreenDpi();
    frmAbout dialog(&owner);
    EXPECT_EQ(dialog.size(), QSize(377, 242));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    const struct {
        const char* name;
        QRect place;
    } places[] = {{"cmdOK", {283, 175, 84, 23}},         {"cmdSysInfo", {284, 205, 83, 23}},
                  {"lblDescription", {70, 75, 259, 78}}, {"lblTitle", {70, 16, 259, 32}},
                  {"lblVersion", {70, 52, 259, 15}},     {"lblDisclaimer", {17, 175, 258, 55}}};
    for (const auto& p : places) {
        const QWidget* control = dialog.findChild<QWidget*>(p.name);
        ASSERT_NE(control, nullptr) << p.name;
        EXPECT_EQ(control->geometry(), p.place) << p.name;
    }

    // The picture box keeps its place and takes the size of its picture and border.
    const QLabel* icon = dialog.findChild<QLabel*>("picIcon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->pos(), QPoint(16, 16));
    EXPECT_EQ(icon->pixmap().size(), QSize(32, 32));
    EXPECT_EQ(icon->size(), QSize(32, 32) + QSize(2, 2) * icon->frameWidth());
    EXPECT_EQ(icon->palette().color(QPalette::Window), QColor(192, 192, 192));
    EXPECT_TRUE(icon->autoFillBackground());
}

TEST_F(AboutDialogTest, TheTwoLinesDrawAnEtchedSeparator) {
    expectOffscreenDpi();
    frmAbout dialog(&owner);
    const auto* grey = dialog.findChild<about::LineControl*>("Line1(1)");
    const auto* white = dialog.findChild<about::LineControl*>("Line1(0)");
    ASSERT_NE(grey, nullptr);
    ASSERT_NE(white, nullptr);
    EXPECT_EQ(grey->colour(), QColor(128, 128, 128));
    EXPECT_EQ(grey->borderWidth(), 1);
    EXPECT_EQ(white->colour(), QColor(255, 255, 255));
    EXPECT_EQ(white->borderWidth(), 2);
    EXPECT_EQ(white->y() - grey->y(), 15);
    // From 225 to 5450 twips across at 2430 down, and from 240 at 2445 down, two pixels thick.
    EXPECT_EQ(grey->geometry(), QRect(QPoint(15, 162), QPoint(363, 162)));
    EXPECT_EQ(white->geometry(), QRect(QPoint(16, 163), QPoint(363, 164)));

    // What is actually drawn: grey over white, across the dialog, nothing in between.
    const QImage picture = dialog.grab().toImage();
    const int x = 200;
    EXPECT_EQ(QColor(picture.pixel(x, 162)), QColor(128, 128, 128));
    for (int row = 0; row < 2; ++row)
        EXPECT_EQ(QColor(picture.pixel(x, 163 + row)), QColor(Qt::white)) << row;
    EXPECT_NE(QColor(picture.pixel(x, 165)), QColor(Qt::white));
}

TEST_F(AboutDialogTest, IconIsOurOwn32By32In16Colours) {
    frmAbout dialog(&owner);
    const QImage icon = dialog.picIcon->pixmap().toImage();
    ASSERT_EQ(icon.size(), QSize(32, 32));
    QSet<QRgb> colours;
    // The pixel values include alpha, so a transparent background counts as one of the 16 colours
    // allowed.
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) colours.insert(icon.pixel(x, y));
    EXPECT_LE(colours.size(), 16);
    EXPECT_GE(colours.size(), 4) << "the icon should be a picture, not a patch of colour";
}

TEST_F(AboutDialogTest, FixedDialogWindowOwnedByTheMainWindow) {
    frmAbout dialog(&owner);
    const Qt::WindowFlags flags = dialog.windowFlags();
    // windowType() gives only the type bits, while the hints tested below are separate bits of the
    // same flags value.
    EXPECT_EQ(dialog.windowType(), Qt::Dialog);
    EXPECT_EQ(dialog.parentWidget(), &owner);  // owned, so it stays out of the task bar
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
}

TEST_F(AboutDialogTest, ShownCentredOnItsOwner) {
    const auto dialog = shown();
    // Frames are compared, so title bars count where there are any. The distance is |x| + |y|: an
    // offset of (1, 1) gives 2 and passes, (2, 1) gives 3 and fails. The slack leaves room for
    // halves lost in rounding.
    const QPoint offset = dialog->frameGeometry().center() - owner.frameGeometry().center();
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
}

TEST_F(AboutDialogTest, FocusStartsOnOkAndTabsThroughTheButtonsAndPicture) {
    const auto dialog = shown();
    EXPECT_EQ(QApplication::focusWidget(), dialog->cmdOK);
    // The casts give the list one element type, since the buttons and the picture are of different
    // classes. The last entry is OK again, which proves that the tab order is a closed ring of
    // three stops.
    for (const QWidget* next :
         {static_cast<QWidget*>(dialog->cmdSysInfo), static_cast<QWidget*>(dialog->picIcon),
          static_cast<QWidget*>(dialog->cmdOK)}) {
        // The key goes to whatever has focus now, so each step starts from where the previous one
        // ended.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
}

TEST_F(AboutDialogTest, OkEnterEscapeAndTheCloseBoxCloseIt) {
    const struct {
        const char* title;
        std::function<void(frmAbout&)> act;
    } closers[] = {
        {"Enter", [](frmAbout&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }},
        {"keypad Enter", [](frmAbout&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter); }},
        {"Escape", [](frmAbout&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }},
        {"OK clicked", [](frmAbout& d) { QTest::mouseClick(d.cmdOK, Qt::LeftButton); }},
        {"close box", [](frmAbout& d) { d.close(); }},
    };
    for (const auto& closer : closers) {
        // Every way of closing needs a dialog of its own, since the one before it is already
        // closed.
        const auto dialog = shown();
        // Without this check, a dialog that never appeared would pass the test for being closed.
        ASSERT_TRUE(dialog->isVisible()) << closer.title;
        closer.act(*dialog);
        EXPECT_FALSE(dialog->isVisible()) << closer.title;
    }
    // None of the ways of closing may put up a message box.
    EXPECT_TRUE(dialogs->shown().empty());
}

TEST_F(AboutDialogTest, SystemInfoReportsAnUnavailableToolAndStaysOpen) {
    const auto dialog = shown();
    // The registry file is still empty here, so no tool can be found and the click ends in the
    // message.
    QTest::mouseClick(dialog->cmdSysInfo, Qt::LeftButton);
    ASSERT_EQ(dialogs->messages().size(), 1u);
    // The access key presses the button the way a click does, after showing it pressed for a moment.
    QTest::keyClick(dialog.get(), Qt::Key_S, Qt::AltModifier);
    // The second press takes effect later, from the event loop, which qWaitFor keeps running. A
    // direct check as after the click would come too early.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogs->messages().size() == 2; }));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialogs->messages(), std::vector<std::string>(2, about::kSysInfoUnavailable));
}

TEST_F(AboutDialogTest, SystemInfoStartsTheToolAndStaysOpen) {
    // The program is a copy of the mark writer in the test's temporary folder, so its mark is
    // found beside it and goes away with the folder.
    const std::string program = testsupport::copyMarkWriter(registry.folder() + "/sysinfo");
    registry.set(about::kSysInfoKey, "PATH", "text:" + program + " --from-dialog");
    const auto dialog = shown();
    QTest::mouseClick(dialog->cmdSysInfo, Qt::LeftButton);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialogs->shown().empty());
    // The tool runs as a separate process and may still be starting when the click returns, hence
    // the wait. The mark proves that it ran, and its content shows which arguments it received.
    const auto arguments = testsupport::waitForMark(program);
    ASSERT_TRUE(arguments.has_value());
    EXPECT_EQ(*arguments, std::vector<std::string>{"--from-dialog"});
}

}  // namespace
