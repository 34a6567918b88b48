// Starting programs for real: a copy of the mark writer shows what it was given.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "failure/failure.h"
#include "platform/process_start.h"
#include "tests/about/mark_support.h"

namespace {

// Starts real programs through startCommand, which splits a command line, and startProgram, which
// takes a path and an argument list. The program is a copy of a helper that leaves a mark with the
// arguments it received, so a test starts it and then waits for the mark before comparing.
TEST(StartCommand, SplitsIntoProgramAndArgumentsWithoutAShell) {
    QTemporaryDir dir;
    // The space in the file name means the program's own path has to be quoted in the command.
    const std::string program = testsupport::copyMarkWriter(dir.filePath("my tool"));
    ASSERT_FALSE(program.empty());
    // Double quotes group words; single quotes are plain characters; nothing is expanded or run by a shell.
    platform::startCommand("\"" + program + "\" plain \"two words\" '$HOME' ;echo `id` | cat");
    const auto arguments = testsupport::waitForMark(program);
    ASSERT_TRUE(arguments.has_value());
    EXPECT_EQ(*arguments,
              (std::vector<std::string>{"plain", "two words", "'$HOME'", ";echo", "`id`", "|", "cat"}));
}

TEST(StartProgram, TakesThePathWhole) {
    QTemporaryDir dir;
    // The path has spaces and no quotes, and the argument has a space too; neither may be split.
    const std::string program = testsupport::copyMarkWriter(dir.filePath("Shared Tools MSINFO32.EXE"));
    platform::startProgram(program, {"--one arg"});
    const auto arguments = testsupport::waitForMark(program);
    ASSERT_TRUE(arguments.has_value());
    EXPECT_EQ(*arguments, std::vector<std::string>{"--one arg"});
}

TEST(StartCommand, WhatCannotStartIsAFailure) {
    QTemporaryDir dir;
    const std::string notRunnable = testsupport::copyMarkWriter(dir.filePath("not-runnable"), false);
    const std::string missing = dir.filePath("missing").toStdString();
    // Commands with no program name, a missing file, a file copied as not runnable and a folder
    // must all give the same failure number.
    for (const std::string& command : {std::string(), std::string("   "), std::string("\"\""), missing,
                                       notRunnable, dir.path().toStdString()}) {
        try {
            platform::startCommand(command);
            // ADD_FAILURE records the error and lets the remaining commands run, where FAIL would
            // leave the test.
            ADD_FAILURE() << "started: [" << command << "]";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number, platform::kCannotStart) << command;
        }
    }
    EXPECT_THROW(platform::startProgram(missing), Failure);
    EXPECT_THROW(platform::startProgram(""), Failure);
}

}  // namespace
