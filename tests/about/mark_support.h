// Copies of the mark-writing test program, and waiting for the mark they leave.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// Copies the mark writer to path (made executable unless asked otherwise); returns path.
std::string copyMarkWriter(const QString& path, bool executable = true);

// The file a started copy at programPath leaves.
std::string markOf(const std::string& programPath);

// Waits, up to a generous bound, for the mark of programPath; gives the arguments it recorded.
std::optional<std::vector<std::string>> waitForMark(const std::string& programPath);

}  // namespace testsupport
