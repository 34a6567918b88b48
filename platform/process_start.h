// Starting another program that runs on by itself: no shell, no waiting, no tracking.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The failure number of a program that could not be started.
inline constexpr int kCannotStart = 53;

// Starts a command text: the first word is the program (looked up in PATH when it has no slash),
// the rest its arguments, split at spaces (double quotes group words, tripled double quotes stand for one;
// nothing is expanded and no shell runs). Throws Failure when the text names no program or the program could
// not be started.
void startCommand(const std::string& command);

// Starts the program file at programPath with the given arguments, taking the path as it is.
void startProgram(const std::string& programPath, const std::vector<std::string>& arguments = {});

}  // namespace platform
