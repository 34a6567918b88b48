// One main() for every test program: widgets on the offscreen platform, settings and data folders
// of its own, message boxes scripted.
#include <gtest/gtest.h>

#include <unistd.h>
#include <QApplication>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace {

// A ctest run keeps its servers in a folder of its own, named after the ctest process that starts
// the fixtures and the tests alike (fixtures/in_run.sh names it the same way). A program a test
// starts inherits the name already resolved.
void resolveTestRun() {
    static constexpr std::string_view token = "@KV_TEST_RUN@";
    if (!std::getenv("KV_TEST_RUN")) setenv("KV_TEST_RUN", ("run-" + std::to_string(getppid())).c_str(), 1);
    const std::string run = std::getenv("KV_TEST_RUN");
    std::vector<std::pair<std::string, std::string>> resolved;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const auto eq = text.find('=');
        if (eq == std::string::npos || text.find(token, eq) == std::string::npos) continue;
        std::string value = text.substr(eq + 1);
        for (auto at = value.find(token); at != std::string::npos; at = value.find(token, at + run.size()))
            value.replace(at, token.size(), run);
        resolved.emplace_back(text.substr(0, eq), value);
    }
    for (const auto& [name, value] : resolved) setenv(name.c_str(), value.c_str(), 1);
}

}  // namespace

#include "platform/guarded_application.h"

int main(int argc, char** argv) {
    resolveTestRun();
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Keep every settings and data file of a test program in a folder of its own. Not Qt's test
    // mode: its folders are under the home folder, shared by every test program running beside.
    QTemporaryDir home;
    for (const char* folder : {"CONFIG", "DATA", "CACHE", "STATE"})
        setenv(("XDG_" + std::string(folder) + "_HOME").c_str(),
               (home.path() + "/" + QString::fromLatin1(folder).toLower()).toUtf8().constData(), 1);
    // As in the program: a failure escaping an event becomes a message box, seen by the tests.
    platform::GuardedApplication app(argc, argv);
    QApplication::setApplicationName("kestrivane");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
