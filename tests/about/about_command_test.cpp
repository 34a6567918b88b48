// The About command: a fresh modal dialog over its owner each time, gone once closed.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

#include "about/about_command.h"
#include "about/frmAbout.h"
#include "mainwindow/frmMain_2.h"
#include "platform/open_windows.h"

namespace {

class AboutCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
        owner.setGeometry(100, 100, 800, 600);
        ownerButton = new QPushButton("Table Data", &owner);
        ownerButton->setGeometry(10, 10, 120, 30);
        QObject::connect(ownerButton, &QPushButton::clicked, [this] { ++ownerClicks; });
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        about::connectAboutCommand(help, owner);
    }

    // Triggers the command; inspect runs while the dialog is up, and closes it with the key given.
    void trigger(const std::function<void(frmAbout&)>& inspect, Qt::Key closingKey = Qt::Key_Escape) {
        bool inspected = false;
        QTimer::singleShot(0, &owner, [&] {
            auto* dialog = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
            EXPECT_NE(dialog, nullptr) << "no modal about dialog";
            if (!dialog) dialog = owner.findChild<frmAbout*>();
            if (!dialog) return;
            inspect(*dialog);
            inspected = true;
            QTest::keyClick(dialog, closingKey);
            // Whatever the key did, never leave the test blocked.
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the key did not close the dialog";
                dialog->reject();
            }
        });
        help.trigger();
        EXPECT_TRUE(inspected);
    }

    QWidget owner;
    QPushButton* ownerButton = nullptr;
    int ownerClicks = 0;
    QAction help{"&About kestrivane..."};
};

TEST_F(AboutCommandTest, ShowsAModalDialogOverTheOwnerAndDestroysItAfter) {
    QPointer<frmAbout> seen;
    trigger([&](frmAbout& dialog) {
        seen = &dialog;
        EXPECT_EQ(dialog.parentWidget(), &owner);
        EXPECT_TRUE(dialog.isModal());
        EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(dialog.lblVersion->text(), "Version 1.0.0");
        EXPECT_EQ(dialog.lblTitle->text(), "kestrivane");
    });
    EXPECT_TRUE(seen.isNull()) << "the dialog outlived its showing";
    EXPECT_EQ(owner.findChildren<frmAbout*>().size(), 0);
}

TEST_F(AboutCommandTest, EachShowingLoadsAFreshDialog) {
    for (int showing = 0; showing < 2; ++showing) {
        trigger(
            [&](frmAbout& dialog) {
                EXPECT_EQ(dialog.lblVersion->text(), "Version 1.0.0") << showing;
                EXPECT_EQ(dialog.lblTitle->text(), "kestrivane") << showing;
                EXPECT_EQ(owner.findChildren<frmAbout*>().size(), 1);
                // Spoil this one's texts: the next showing must not see them.
                dialog.lblVersion->setText("spoilt");
                dialog.lblTitle->setText("spoilt");
            },
            showing == 0 ? Qt::Key_Escape : Qt::Key_Return);
    }
}

TEST_F(AboutCommandTest, TheOwnerTakesNoInputWhileTheDialogIsOpen) {
    const QPoint onButton = ownerButton->mapTo(&owner, ownerButton->rect().center());
    // A click through the window system reaches the button when nothing blocks it...
    QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, onButton);
    ASSERT_EQ(ownerClicks, 1);
    // ...and is refused while the about dialog is up.
    trigger([&](frmAbout&) {
        QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, onButton);
        EXPECT_EQ(ownerClicks, 1);
    });
    QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, onButton);
    EXPECT_EQ(ownerClicks, 2);
}

bool listedAsOpen(const QWidget* window) {
    const auto open = platform::OpenWindows::list();
    return std::find(open.begin(), open.end(), window) != open.end();
}

// The command as the program wires it: Help > About of the real main window.
class AboutFromMainWindow : public ::testing::Test {
  protected:
    void SetUp() override {
        about::connectCommands(window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Triggers Help > About; during runs while the dialog is up and must close it one way or another.
    void showAbout(const std::function<void(frmAbout&)>& during) {
        bool ran = false;
        QTimer::singleShot(0, &window, [&] {
            auto* dialog = qobject_cast<frmAbout*>(QApplication::activeModalWidget());
            EXPECT_NE(dialog, nullptr) << "no modal about dialog";
            if (!dialog) dialog = window.findChild<frmAbout*>();
            if (!dialog) return;
            during(*dialog);
            ran = true;
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the dialog is still open";
                dialog->reject();
            }
        });
        ASSERT_NE(window.mnuHelpAbout, nullptr);
        window.mnuHelpAbout->trigger();
        EXPECT_TRUE(ran);
        EXPECT_EQ(window.findChildren<frmAbout*>().size(), 0);
    }

    frmMain_2 window;
};

TEST_F(AboutFromMainWindow, HelpAboutShowsTheDialogOverTheMainWindow) {
    showAbout([&](frmAbout& dialog) {
        EXPECT_EQ(dialog.parentWidget(), &window);
        EXPECT_EQ(dialog.windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(dialog.lblTitle->text(), "kestrivane");
        EXPECT_TRUE(listedAsOpen(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_TRUE(listedAsOpen(&window));
    EXPECT_EQ(platform::OpenWindows::count(), 1);
}

TEST_F(AboutFromMainWindow, ClosingTheMainWindowClosesTheDialog) {
    showAbout([&](frmAbout& dialog) {
        QPointer<frmAbout> guard(&dialog);
        window.close();
        EXPECT_TRUE(guard.isNull() || !guard->isVisible());
    });
    EXPECT_FALSE(window.isVisible());
}

}  // namespace
