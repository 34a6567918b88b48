// The machine registry over INI files written here by hand, in the notation its header documents.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace {

namespace reg = platform::registry;
using Bytes = std::vector<unsigned char>;

// Every open that is expected to succeed goes through this root. One row of the key table tries an
// existing path under another root value and expects kFileNotFound, so the root counts as well as
// the path.
constexpr reg::Root kRoot = reg::kHkeyLocalMachine;

// Writes the given INI text to a file in a temporary folder of its own. The folder goes when the
// object does, so each test declares it before the registry that reads it and keeps it for the
// whole test.
class RegistryFile {
  public:
    // EXPECT is used because gtest's ASSERT macros return from the function, which a constructor
    // does not allow. The local QFile closes at the end of the body, so the text is on disk before
    // a test passes path() to a registry.
    explicit RegistryFile(const char* text) : path_(dir_.filePath("registry.ini")) {
        QFile file(path_);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    const QString& path() const { return path_; }

  private:
    // Must stay declared before path_, whose initialiser calls dir_.filePath().
    QTemporaryDir dir_;
    QString path_;
};

// A raw string, so backslashes reach the file exactly as typed: single ones in the section names,
// doubled ones in Escaped, which reads back as C:\Tools\x.exe. The second section differs from the
// first one's parent only by " Location" and holds a value named MSINFO, which a lookup in the
// first section must not find.
const char kSample[] = R"ini([SOFTWARE\Microsoft\Shared Tools\MSINFO]
PATH=text:/usr/bin/sysinfo --summary
Home=expand:$HOME/tools
Count=dword:42
Mask=dword:0xFFFFFFFE
Minus=dword:-2
Raw=hex(3):de,ad,BE,ef
Nothing=hex(1):
Plain=/usr/bin/plain
Quoted="text:one, two"
Split=text:one, two
Escaped=text:C:\\Tools\\x.exe
Accented=text:café
BadNumber=dword:4294967296
BadBytes=hex(3):de,xyz

[SOFTWARE\Microsoft\Shared Tools Location]
MSINFO=text:/opt/msinfo
)ini";

// The bytes expected for a text value: its characters and one closing NUL, which counts in the
// size. "one, two" has 8 characters and gives 9 bytes.
Bytes text(const std::string& s) {
    Bytes bytes(s.begin(), s.end());
    bytes.push_back(0);
    return bytes;
}

// One value of kSample and what reading it must give. The name doubles as the gtest case name, so
// it has to be unique and made of letters and digits. In rows that expect a failure, type and
// bytes are fillers that are not compared.
struct ValueCase {
    const char* name;
    reg::Status status;
    std::uint32_t type;
    Bytes bytes;
};

class RegistryValues : public ::testing::TestWithParam<ValueCase> {};

// Reads one value through a fresh file and registry, so no row depends on another.
TEST_P(RegistryValues, ReadAsDocumented) {
    const ValueCase& c = GetParam();
    const RegistryFile file(kSample);
    platform::MachineRegistry registry(file.path());
    reg::Handle key = 0;
    ASSERT_EQ(registry.openKey(kRoot, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", &key), reg::kSuccess);

    // The size goes in as the capacity, 64, and comes back as the length of the value; the longest
    // value expected here takes 27 bytes. The type starts at 999, which no row expects, so a
    // successful read that forgot to set it would fail.
    std::vector<unsigned char> buffer(64, 0xAA);
    std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
    std::uint32_t type = 999;
    EXPECT_EQ(registry.queryValue(key, c.name, &type, buffer.data(), &size), c.status);
    if (c.status == reg::kSuccess) {
        EXPECT_EQ(type, c.type);
        // Has to be an ASSERT: the next line uses size to build a range over the buffer, and a
        // wrong size could run past its end.
        ASSERT_EQ(size, c.bytes.size());
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + size), c.bytes);
    }
    EXPECT_EQ(registry.closeKey(key), reg::kSuccess);
}

// Numbers come back as four bytes, lowest first: 42 is 2A 00 00 00, and both 0xFFFFFFFE and -2 are
// FE FF FF FF. 4294967296 is one more than 32 bits hold, so it is kInvalidData, not a wrapped 0.
// "Nothing" is text of no bytes at all, without even a NUL. $HOME is returned unexpanded, a value
// with no prefix is text, and a comma stays in the text with or without quotes. "path" finds PATH,
// since case does not matter in value names.
INSTANTIATE_TEST_SUITE_P(
    Notation, RegistryValues,
    ::testing::Values(ValueCase{"PATH", reg::kSuccess, reg::kText, text("/usr/bin/sysinfo --summary")},
                      ValueCase{"path", reg::kSuccess, reg::kText, text("/usr/bin/sysinfo --summary")},
                      ValueCase{"Home", reg::kSuccess, reg::kExpandText, text("$HOME/tools")},
                      ValueCase{"Count", reg::kSuccess, reg::kNumber32, {42, 0, 0, 0}},
                      ValueCase{"Mask", reg::kSuccess, reg::kNumber32, {0xFE, 0xFF, 0xFF, 0xFF}},
                      ValueCase{"Minus", reg::kSuccess, reg::kNumber32, {0xFE, 0xFF, 0xFF, 0xFF}},
                      ValueCase{"Raw", reg::kSuccess, reg::kBinary, {0xDE, 0xAD, 0xBE, 0xEF}},
                      ValueCase{"Nothing", reg::kSuccess, reg::kText, {}},
                      ValueCase{"Plain", reg::kSuccess, reg::kText, text("/usr/bin/plain")},
                      ValueCase{"Quoted", reg::kSuccess, reg::kText, text("one, two")},
                      ValueCase{"Split", reg::kSuccess, reg::kText, text("one, two")},
                      ValueCase{"Escaped", reg::kSuccess, reg::kText, text("C:\\Tools\\x.exe")},
                      ValueCase{"Accented", reg::kSuccess, reg::kText, text("caf\xC3\xA9")},
                      ValueCase{"BadNumber", reg::kInvalidData, 0, {}},
                      ValueCase{"BadBytes", reg::kInvalidData, 0, {}},
                      ValueCase{"Absent", reg::kFileNotFound, 0, {}},
                      ValueCase{"MSINFO", reg::kFileNotFound, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MachineRegistry, OpensKeysByPathWithoutRegardToCase) {
    const RegistryFile file(kSample);
    platform::MachineRegistry registry(file.path());
    // A path matches only in whole parts between backslashes: "SOFTWARE\Microsoft\Shared" begins a
    // section's name but ends inside a part, so it is not found. Forward slashes do not separate
    // parts.
    const struct {
        reg::Root root;
        const char* key;
        reg::Status status;
    } cases[] = {{kRoot, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", reg::kSuccess},
                 {kRoot, "software\\MICROSOFT\\shared tools\\msinfo", reg::kSuccess},
                 {kRoot, "SOFTWARE\\Microsoft\\Shared Tools Location", reg::kSuccess},
                 {kRoot, "SOFTWARE\\Microsoft", reg::kSuccess},  // holds keys, so it exists
                 {kRoot, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO\\Deeper", reg::kFileNotFound},
                 {kRoot, "SOFTWARE\\Microsoft\\Shared", reg::kFileNotFound},
                 {kRoot, "SOFTWARE/Microsoft/Shared Tools/MSINFO", reg::kFileNotFound},
                 {0x80000001u, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", reg::kFileNotFound}};
    for (const auto& c : cases) {
        // Starts at a value that is not zero, so the check after a failed open proves that openKey
        // itself sets the handle to 0.
        reg::Handle key = 12345;
        EXPECT_EQ(registry.openKey(c.root, c.key, &key), c.status) << c.key;
        if (c.status == reg::kSuccess) {
            EXPECT_NE(key, 0u);
            EXPECT_EQ(registry.openHandleCount(), 1);
            EXPECT_EQ(registry.closeKey(key), reg::kSuccess);
        } else {
            EXPECT_EQ(key, 0u) << c.key;
        }
        EXPECT_EQ(registry.openHandleCount(), 0) << c.key;
    }
    // Failed opens are recorded too, so all the cases appear in order, each path in the spelling
    // the caller used.
    EXPECT_EQ(registry.keysOpened().size(), std::size(cases));
    EXPECT_EQ(registry.keysOpened()[1], "software\\MICROSOFT\\shared tools\\msinfo");
}

TEST(MachineRegistry, HandlesAreCountedUntilClosedAndThenInvalid) {
    const RegistryFile file(kSample);
    platform::MachineRegistry registry(file.path());
    reg::Handle first = 0;
    reg::Handle second = 0;
    ASSERT_EQ(registry.openKey(kRoot, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", &first), reg::kSuccess);
    ASSERT_EQ(registry.openKey(kRoot, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", &second), reg::kSuccess);
    // Opening one key twice gives two separate handles, and closing the first must leave the
    // second working.
    EXPECT_NE(first, second);
    EXPECT_EQ(registry.openHandleCount(), 2);
    EXPECT_EQ(registry.closeKey(first), reg::kSuccess);
    EXPECT_EQ(registry.openHandleCount(), 1);

    // With a null buffer and a size of 0, queryValue only reports the size, so the two queries
    // below differ in nothing but the handle: the closed one is refused, the open one still
    // answers.
    std::uint32_t size = 0;
    EXPECT_EQ(registry.closeKey(first), reg::kInvalidHandle);
    EXPECT_EQ(registry.queryValue(first, "PATH", nullptr, nullptr, &size), reg::kInvalidHandle);
    EXPECT_EQ(registry.queryValue(second, "PATH", nullptr, nullptr, &size), reg::kSuccess);
    EXPECT_EQ(registry.closeKey(second), reg::kSuccess);
    EXPECT_EQ(registry.openHandleCount(), 0);
}

TEST(MachineRegistry, SmallBufferGetsTheSizeNeededAndIsLeftAlone) {
    const RegistryFile file(kSample);
    platform::MachineRegistry registry(file.path());
    reg::Handle key = 0;
    ASSERT_EQ(registry.openKey(kRoot, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", &key), reg::kSuccess);
    const std::uint32_t needed = sizeof("/usr/bin/sysinfo --summary");  // with its NUL

    // The text needs 27 bytes, so the capacities are 26, 27 and 28. All three report 27 as the
    // size; only 26 gives kMoreData.
    for (const std::uint32_t capacity : {needed - 1, needed, needed + 1}) {
        std::vector<unsigned char> buffer(capacity, 0xAA);
        std::uint32_t size = capacity;
        const reg::Status status = registry.queryValue(key, "PATH", nullptr, buffer.data(), &size);
        EXPECT_EQ(status, capacity < needed ? reg::kMoreData : reg::kSuccess) << capacity;
        EXPECT_EQ(size, needed) << capacity;
        // No part of the value may be written when it does not fit: each byte still holds its 0xAA
        // filler.
        if (capacity < needed) {
            EXPECT_EQ(buffer, std::vector<unsigned char>(capacity, 0xAA));
        }
    }
    // A null buffer asks for the size and type. It succeeds although the size passed in is 0,
    // where a real buffer that is too small gives kMoreData.
    std::uint32_t size = 0;
    std::uint32_t type = 0;
    EXPECT_EQ(registry.queryValue(key, "PATH", &type, nullptr, &size), reg::kSuccess);
    EXPECT_EQ(size, needed);
    EXPECT_EQ(type, reg::kText);
    registry.closeKey(key);
}

TEST(MachineRegistry, MissingFileIsAnEmptyRegistry) {
    QTemporaryDir dir;
    platform::MachineRegistry registry(dir.filePath("absent.ini"));
    reg::Handle key = 0;
    // A missing file gives the same status as a missing key, so a caller needs no separate case
    // for it.
    EXPECT_EQ(registry.openKey(kRoot, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", &key), reg::kFileNotFound);
    EXPECT_EQ(registry.openHandleCount(), 0);
    EXPECT_FALSE(QFile::exists(dir.filePath("absent.ini"))) << "reading must not create the file";
}

// The registry belongs to the machine: it comes from the system configuration folders, never the user's.
TEST(MachineRegistry, DefaultPathIsInTheSystemConfigurationFolders) {
    QTemporaryDir root;
    const QString first = root.filePath("xdg-first");
    const QString second = root.filePath("xdg-second");
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // The folders are made first because opening a QFile for writing does not create missing
    // parent folders.
    for (const QString& folder : {first, second, user}) QDir().mkpath(folder + "/kestrivane");
    const QByteArray saved = qgetenv("XDG_CONFIG_DIRS");
    qputenv("XDG_CONFIG_DIRS", (first + ":" + second).toUtf8());

    // With no file in any folder, the answer is the path in the first system folder, not an empty
    // string.
    EXPECT_EQ(platform::MachineRegistry::defaultPath(), first + "/kestrivane/registry.ini");
    // Each temporary QFile creates an empty file and closes it at the end of the statement. The
    // user's file and the second folder's now both exist, and the second folder's must be chosen.
    // Once the first folder has one too, it wins by its place in the list.
    QFile(user + "/kestrivane/registry.ini").open(QIODevice::WriteOnly);
    QFile(second + "/kestrivane/registry.ini").open(QIODevice::WriteOnly);
    EXPECT_EQ(platform::MachineRegistry::defaultPath(), second + "/kestrivane/registry.ini");
    QFile(first + "/kestrivane/registry.ini").open(QIODevice::WriteOnly);
    EXPECT_EQ(platform::MachineRegistry::defaultPath(), first + "/kestrivane/registry.ini");

    // This file lies outside the temporary folder, so it has to be removed by hand.
    QFile::remove(user + "/kestrivane/registry.ini");
    // A null array means the variable was not set at all, which differs from set but empty, so it
    // is unset again and not given an empty value.
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_DIRS");
    else
        qputenv("XDG_CONFIG_DIRS", saved);
}

// An installed: entry reads as the first command whose program this machine can run, and as absent when
// there is none; a bare name is never looked up in PATH.
TEST(MachineRegistry, InstalledEntryReadsAsTheFirstCommandWhoseProgramCanRun) {
    QTemporaryDir dir;
    const QString bin = dir.filePath("bin");
    // A folder among the candidates: it exists at the path an entry names, yet it is no program
    // and must be passed over.
    QDir().mkpath(bin + "/folder");
    // Creates a small script in bin, with the owner's execute permission only when asked. The
    // "stopped" file therefore exists but cannot be run.
    const auto program = [&](const char* name, bool executable) {
        QFile file(bin + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable) permissions |= QFile::ExeOwner;
        file.setPermissions(permissions);
    };
    program("runs", true);
    program("also", true);
    program("stopped", false);

    // Commands are separated by "|". In the second row "gone" does not exist, "stopped" is not
    // executable and "folder" is a directory, so "also" is chosen: the spaces around the command
    // are trimmed, the two before -y stay. In the third row "sh" and "bin/runs" are not full paths
    // and are passed over, and an entry left with no command reads as kFileNotFound.
    const struct {
        QString entry;
        reg::Status status;
        std::string command;
    } cases[] = {
        {"installed:" + bin + "/runs --a b | " + bin + "/also", reg::kSuccess,
         (bin + "/runs --a b").toStdString()},
        {"installed:" + bin + "/gone | " + bin + "/stopped -x |" + bin + "/folder | " + bin + "/also  -y ",
         reg::kSuccess, (bin + "/also  -y").toStdString()},
        {"installed:sh -c id | bin/runs | " + bin + "/gone", reg::kFileNotFound, ""},
        {"installed:", reg::kFileNotFound, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.toStdString());
        const QString ini = dir.filePath("registry.ini");
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The leading comment line checks that a line starting with ";" does not disturb the
        // section after it.
        file.write("; a comment line\n[SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\nPATH=" + c.entry.toUtf8() +
                   "\n");
        file.close();
        // Built anew for each row, after the file has been rewritten and closed.
        platform::MachineRegistry registry(ini);
        reg::Handle key = 0;
        // The key opens in every row, even when its entry names nothing that can run; only the
        // value then reads as absent.
        ASSERT_EQ(registry.openKey(kRoot, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", &key), reg::kSuccess);
        std::vector<unsigned char> buffer(1024, 0xAA);
        std::uint32_t size = static_cast<std::uint32_t>(buffer.size());
        std::uint32_t type = reg::kNone;
        EXPECT_EQ(registry.queryValue(key, "PATH", &type, buffer.data(), &size), c.status);
        if (c.status == reg::kSuccess) {
            EXPECT_EQ(type, reg::kText);
            EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + size), text(c.command));
        }
        registry.closeKey(key);
    }
}

}  // namespace
