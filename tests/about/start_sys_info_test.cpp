// StartSysInfo over registry files written by the tests, starting real programs.
#include <gtest/gtest.h>

#include <QDir>
#include <functional>
#include <memory>

#include "about/start_sys_info.h"
#include "platform/dialogs.h"
#include "tests/about/mark_support.h"
#include "tests/about/registry_fixture.h"

namespace {

using about::kSysInfoKey;
using about::kSysInfoLocationKey;

// The members are public because the case table further down arranges its cases through plain
// functions that take this fixture by reference.
class StartSysInfoTest : public ::testing::Test {
  public:
    void SetUp() override {
        dialogs = std::make_shared<platform::ScriptedDialogs>();
        platform::installDialogs(dialogs);
        // A folder with a space: the launcher must take it as one path.
        toolFolder = fixture.folder() + "/Shared Tools";
        ASSERT_TRUE(QDir().mkpath(toolFolder));
    }

    std::string tool(const char* name, bool executable = true) {
        // Returns the full path of the copy; with executable false the file is there but may not
        // be run.
        return testsupport::copyMarkWriter(toolFolder + "/" + name, executable);
    }

    void setPath(const std::string& entry) { fixture.set(kSysInfoKey, "PATH", entry); }
    void setFolder(const std::string& entry) { fixture.set(kSysInfoLocationKey, "MSINFO", entry); }

    // Nothing held open, and what the user was told.
    std::vector<std::string> run() {
        // Everything must be arranged before this call. The handle and title checks sit here so
        // that every test using run() makes them.
        about::StartSysInfo();
        EXPECT_EQ(fixture.registry().openHandleCount(), 0);
        for (const auto& box : dialogs->shown()) EXPECT_EQ(box.title, "kestrivane");
        return dialogs->messages();
    }

    testsupport::RegistryFixture fixture;
    std::shared_ptr<platform::ScriptedDialogs> dialogs;
    QString toolFolder;
};

const std::vector<std::string> kUnavailable{about::kSysInfoUnavailable};

TEST_F(StartSysInfoTest, StartsTheCommandInPathWithItsArguments) {
    const std::string program = tool("sys info");
    // Both the folder and the program name contain a space, so the path is quoted. The quoted "two
    // words" must arrive as a single argument.
    setPath("text:\"" + program + "\" --summary \"two words\"");
    setFolder("text:" + toolFolder.toStdString());
    // The fallback would work too, so the test shows that PATH wins and not merely that nothing
    // else was available.
    tool("MSINFO32.EXE");

    EXPECT_TRUE(run().empty());
    const auto arguments = testsupport::waitForMark(program);
    ASSERT_TRUE(arguments.has_value()) << "the command in PATH did not start";
    EXPECT_EQ(*arguments, (std::vector<std::string>{"--summary", "two words"}));
    // One key opened means that the folder was never looked up.
    EXPECT_EQ(fixture.registry().keysOpened(), std::vector<std::string>{kSysInfoKey});
}

TEST_F(StartSysInfoTest, WithoutPathStartsTheProgramInTheFolder) {
    // PATH missing, then PATH too long for the buffer, which counts as missing.
    for (const bool tooLong : {false, true}) {
        SCOPED_TRACE(tooLong ? "PATH too long" : "PATH missing");
        // "/usr/bin/" and 1100 more characters make 1109, beyond the 1024 bytes that GetKeyValue
        // accepts, so the lookup fails as it does for a missing value.
        if (tooLong) setPath("text:/usr/bin/" + std::string(1100, 'x'));
        const std::string program = tool("MSINFO32.EXE");
        // The folder as the registry would give it, with backslashes standing for separators.
        QString folder = toolFolder;
        if (tooLong) folder.replace(QLatin1Char('/'), QLatin1Char('\\'));
        setFolder("text:" + folder.toStdString());

        EXPECT_TRUE(run().empty());
        const auto arguments = testsupport::waitForMark(program);
        ASSERT_TRUE(arguments.has_value()) << "MSINFO32.EXE did not start";
        EXPECT_TRUE(arguments->empty());
        // Both passes share one registry, so only the latest key opened is compared.
        EXPECT_EQ(fixture.registry().keysOpened().back(), kSysInfoLocationKey);
    }
}

TEST_F(StartSysInfoTest, ProgramFileOfTakesBackslashesAsSeparators) {
    // Slashes already there are kept, and both a backslash inside the path and one at its start
    // are turned.
    EXPECT_EQ(about::programFileOf("/opt/tools\\MSINFO32.EXE"), "/opt/tools/MSINFO32.EXE");
    EXPECT_EQ(about::programFileOf("\\opt\\Shared Tools\\MSINFO32.EXE"), "/opt/Shared Tools/MSINFO32.EXE");
}

// Every way the tool cannot be had ends in the one message, and the keys read say how far it got.
struct Unavailable {
    const char* title;
    std::function<void(StartSysInfoTest&)> arrange;
    bool locationRead;  // whether "MSINFO" was looked up after "PATH"
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second
// ::testing::Test base beside the one the fixture already has.
class UnavailableCases : public StartSysInfoTest, public ::testing::WithParamInterface<Unavailable> {};

TEST_P(UnavailableCases, ShowsTheOneMessage) {
    const Unavailable& c = GetParam();
    c.arrange(*this);
    EXPECT_EQ(run(), kUnavailable);
    const auto& opened = fixture.registry().keysOpened();
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.front(), kSysInfoKey);
    // Two keys when the search went on to the folder, one when it ended at PATH.
    EXPECT_EQ(opened.size(), c.locationRead ? 2u : 1u);
}

// Declared ahead because the table's functions call it; the definition follows the table.
void workingFallback(StartSysInfoTest& t);

INSTANTIATE_TEST_SUITE_P(
    Cases, UnavailableCases,
    ::testing::Values(
        Unavailable{"BothAbsent", [](StartSysInfoTest&) {}, true},
        Unavailable{"FolderLacksTheProgram",
                    [](StartSysInfoTest& t) { t.setFolder("text:" + t.toolFolder.toStdString()); }, true},
        Unavailable{"ProgramNameIsAFolder",
                    [](StartSysInfoTest& t) {
                        // The name exists but is a directory, so finding something at that path is
                        // not enough.
                        QDir().mkpath(t.toolFolder + "/MSINFO32.EXE");
                        t.setFolder("text:" + t.toolFolder.toStdString());
                    },
                    true},
        Unavailable{"ProgramCannotRun",
                    [](StartSysInfoTest& t) {
                        // The file is there without its execute permission.
                        t.tool("MSINFO32.EXE", false);
                        t.setFolder("text:" + t.toolFolder.toStdString());
                    },
                    true},
        Unavailable{"FolderOfAnotherType",
                    [](StartSysInfoTest& t) {
                        t.tool("MSINFO32.EXE");
                        // GetKeyValue reports success for this type without filling in the value,
                        // so the runnable program in that folder is not reached.
                        t.setFolder("expand:" + t.toolFolder.toStdString());
                    },
                    true},
        Unavailable{"PathNamesAMissingProgram",
                    [](StartSysInfoTest& t) {
                        // A PATH that was read is final: when its program cannot start, the folder
                        // is not tried, although it would work.
                        t.setPath("text:" + t.toolFolder.toStdString() + "/no such tool");
                        workingFallback(t);
                    },
                    false},
        Unavailable{"PathNamesAProgramThatCannotRun",
                    [](StartSysInfoTest& t) {
                        t.setPath("text:\"" + t.tool("not runnable", false) + "\"");
                        workingFallback(t);
                    },
                    false},
        Unavailable{"PathOfAnotherTypeLeavesAnEmptyCommand",
                    [](StartSysInfoTest& t) {
                        // This PATH counts as found but leaves the command empty, so a runnable
                        // program is named and yet neither it nor the fallback starts.
                        t.setPath("expand:\"" + t.tool("sys info") + "\"");
                        workingFallback(t);
                    },
                    false},
        Unavailable{"PathWithNoData",
                    [](StartSysInfoTest& t) {
                        // Here GetKeyValue throws instead of returning false. The failure has to
                        // end in the same message, without going on to the folder.
                        t.setPath("hex(1):");
                        workingFallback(t);
                    },
                    false}),
    [](const auto& info) { return std::string(info.param.title); });

// Sets up a folder lookup that would succeed, so a case that ends in the message shows that the
// lookup was not made.
void workingFallback(StartSysInfoTest& t) {
    t.tool("MSINFO32.EXE");
    t.setFolder("text:" + t.toolFolder.toStdString());
}

}  // namespace
