// The machine registry the package installs, read by the real dialog: System Info starts whichever
// desktop tool is installed, and says it is unavailable on a machine with none. The tools are fake
// scripts in folders of the test's own, put where the package's file names /usr/bin.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "about/frmAbout.h"
#include "about/start_sys_info.h"
#include "platform/dialogs.h"
#include "platform/registry.h"
#include "tests/about/mark_support.h"

namespace {

const char* const kTools[] = {"gnome-control-center", "kinfocenter", "hardinfo"};

class PackagedRegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(toolDir()));
        ASSERT_TRUE(QDir().mkpath(localDir()));
        QFile source(QStringLiteral(KV_REGISTRY_TEMPLATE));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(source.readAll());
        ASSERT_TRUE(text.contains(QStringLiteral("@KV_TOOL_DIR@")));
        text.replace(QStringLiteral("@KV_TOOL_DIR@"), toolDir());
        text.replace(QStringLiteral("@KV_LOCAL_TOOL_DIR@"), localDir());
        QFile file(dir.filePath(QStringLiteral("registry.ini")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        platform::installMachineRegistry(std::make_shared<platform::MachineRegistry>(file.fileName()));

        dialogs = std::make_shared<platform::ScriptedDialogs>();
        platform::installDialogs(dialogs);
        owner.show();
    }

    void TearDown() override {
        platform::installMachineRegistry(
            std::make_shared<platform::MachineRegistry>(dir.filePath(QStringLiteral("gone.ini"))));
    }

    QString toolDir() const { return dir.filePath(QStringLiteral("usr/bin")); }
    QString localDir() const { return dir.filePath(QStringLiteral("usr/local/lib/kestrivane")); }

    // A stand-in for a tool: a shell script that writes its arguments, one a line, beside itself.
    std::string fakeTool(const QString& folder, const char* name, bool executable = true) const {
        const QString path = folder + QLatin1Char('/') + QLatin1String(name);
        QFile script(path);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        // Written aside and then moved, so the mark is never seen half written.
        script.write(
            "#!/bin/sh\nfor a; do printf '%s\\n' \"$a\"; done > \"$0.part\"\nmv \"$0.part\" "
            "\"$0.started\"\n");
        script.close();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable) permissions |= QFile::ExeOwner;
        script.setPermissions(permissions);
        return path.toStdString();
    }

    // Presses System Info on a real dialog; the dialog must stay open whatever happens.
    void pressSystemInfo() {
        frmAbout dialog(&owner);
        dialog.show();
        QTest::mouseClick(dialog.cmdSysInfo, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());
    }

    bool started(const std::string& tool) const {
        return QFile::exists(QString::fromStdString(testsupport::markOf(tool)));
    }

    QTemporaryDir dir;
    std::shared_ptr<platform::ScriptedDialogs> dialogs;
    QWidget owner;
};

TEST_F(PackagedRegistryTest, TheFirstInstalledToolStartsWithItsArguments) {
    struct Case {
        std::vector<const char*> installed;
        const char* expected;
        std::vector<std::string> arguments;
    } cases[] = {
        {{"gnome-control-center", "kinfocenter", "hardinfo"}, "gnome-control-center", {"info-overview"}},
        {{"kinfocenter", "hardinfo"}, "kinfocenter", {}},
        {{"hardinfo"}, "hardinfo", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        for (const char* name : kTools) QFile::remove(toolDir() + QLatin1Char('/') + QLatin1String(name));
        std::vector<std::string> tools;
        for (const char* name : c.installed) tools.push_back(fakeTool(toolDir(), name));
        const std::string expected = (toolDir() + QLatin1Char('/') + QLatin1String(c.expected)).toStdString();

        pressSystemInfo();
        EXPECT_TRUE(dialogs->messages().empty());
        const auto arguments = testsupport::waitForMark(expected);
        ASSERT_TRUE(arguments.has_value()) << c.expected << " did not start";
        EXPECT_EQ(*arguments, c.arguments);
        for (const std::string& tool : tools) {
            if (tool != expected) {
                EXPECT_FALSE(started(tool)) << tool << " started too";
            }
        }
        for (const std::string& tool : tools)
            QFile::remove(QString::fromStdString(testsupport::markOf(tool)));
    }
}

TEST_F(PackagedRegistryTest, AToolThatCannotRunIsPassedOverForTheNext) {
    const std::string blocked = fakeTool(toolDir(), "gnome-control-center", false);
    QDir().mkpath(toolDir() + QStringLiteral("/kinfocenter"));  // a folder of that name is no program
    const std::string hardinfo = fakeTool(toolDir(), "hardinfo");
    pressSystemInfo();
    EXPECT_TRUE(dialogs->messages().empty());
    EXPECT_TRUE(testsupport::waitForMark(hardinfo).has_value());
    EXPECT_FALSE(started(blocked));
}

TEST_F(PackagedRegistryTest, WithoutTheToolsAProgramInTheLocalFolderStarts) {
    const std::string local = fakeTool(localDir(), "MSINFO32.EXE");
    pressSystemInfo();
    EXPECT_TRUE(dialogs->messages().empty());
    const auto arguments = testsupport::waitForMark(local);
    ASSERT_TRUE(arguments.has_value());
    EXPECT_TRUE(arguments->empty());
}

TEST_F(PackagedRegistryTest, AMachineWithNoToolIsToldItIsUnavailable) {
    // Names the tools but nothing it could run: a script without the right to run, in both places.
    fakeTool(toolDir(), "hardinfo", false);
    fakeTool(localDir(), "MSINFO32.EXE", false);
    pressSystemInfo();
    EXPECT_EQ(dialogs->messages(), std::vector<std::string>{about::kSysInfoUnavailable});
}

}  // namespace
