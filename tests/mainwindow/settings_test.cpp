// The per-user settings store and the list of open windows, against real files and widgets.
#include <gtest/gtest.h>

#include <QFile>
#include <QWidget>
#include <memory>

#include "failure/failure.h"
#include "platform/open_windows.h"
#include "platform/settings.h"
#include "tests/mainwindow/settings_support.h"

namespace {

// Saves and reads settings through a real INI file, then follows the list of open windows as
// widgets come and go. A PlacementStore points the process-wide QSettings user folder at a
// temporary one, so it must be constructed before the first settings call of a test. The window
// list is process-wide too, so its test compares against a snapshot taken at the start.
TEST(SettingsTest, AbsentKeysGiveTheDefaultAndSavedTextsComeBack) {
    testsupport::PlacementStore store;
    EXPECT_EQ(platform::readSetting("kestrivane", "Settings", "MainLeft", "1000"), "1000");
    platform::saveSetting("kestrivane", "Settings", "MainLeft", "-1200");
    platform::saveSetting("kestrivane", "Settings", "MainWidth", "6500");
    EXPECT_EQ(platform::readSetting("kestrivane", "Settings", "MainLeft", "1000"), "-1200");
    EXPECT_EQ(platform::readSetting("kestrivane", "Settings", "MainWidth", "0"), "6500");
    // Other applications and sections are apart.
    EXPECT_EQ(platform::readSetting("other", "Settings", "MainLeft", "x"), "x");
    EXPECT_EQ(platform::readSetting("kestrivane", "Other", "MainLeft", "x"), "x");

    // One file per user: organization and application kestrivane, section Settings.
    QFile file(store.folder() + "/kestrivane/kestrivane.ini");
    // The test flushes nothing itself, so reading the file here also shows that saveSetting has
    // the text on disk by the time it returns.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains("[Settings]")) << text.toStdString();
    EXPECT_TRUE(text.contains("MainLeft=-1200")) << text.toStdString();
    EXPECT_TRUE(text.contains("MainWidth=6500")) << text.toStdString();
}

TEST(SettingsTest, AStoreThatCannotBeWrittenFails) {
    testsupport::PlacementStore store;
    // A file where the organization's folder should be: nothing can be written beneath it.
    QFile blocker(store.folder() + "/kestrivane");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        platform::saveSetting("kestrivane", "Settings", "MainLeft", "5");
        FAIL() << "saved into a store that cannot be written";
    } catch (const Failure& failure) {
        // The error has to name the key that could not be saved.
        EXPECT_NE(failure.message.find("MainLeft"), std::string::npos) << failure.message;
    }
}

TEST(OpenWindowsTest, KeepsTheOpeningOrderAndForgetsDestroyedWindows) {
    // Windows may already be listed when this test starts, so expectations are built by appending
    // to this snapshot.
    const auto before = platform::OpenWindows::list();
    auto first = std::make_unique<QWidget>();
    auto second = std::make_unique<QWidget>();
    auto third = std::make_unique<QWidget>();
    platform::OpenWindows::add(first.get());
    platform::OpenWindows::add(second.get());
    platform::OpenWindows::add(third.get());
    platform::OpenWindows::add(first.get());  // already listed: keeps its place
    auto expected = before;
    expected.insert(expected.end(), {first.get(), second.get(), third.get()});
    EXPECT_EQ(platform::OpenWindows::list(), expected);

    // Destroying a widget without calling remove must drop it from the list and close the gap; a
    // stale pointer would otherwise stay in it.
    second.reset();
    expected = before;
    expected.insert(expected.end(), {first.get(), third.get()});
    EXPECT_EQ(platform::OpenWindows::list(), expected);
    EXPECT_EQ(platform::OpenWindows::count(), static_cast<int>(before.size()) + 2);

    // A living window can be taken off the list as well, and the others keep their order.
    platform::OpenWindows::remove(first.get());
    expected = before;
    expected.push_back(third.get());
    EXPECT_EQ(platform::OpenWindows::list(), expected);
    third.reset();
    EXPECT_EQ(platform::OpenWindows::list(), before);
}

}  // namespace
