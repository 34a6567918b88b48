// The KEY=VALUE file a test server's fixture writes, named by an environment variable.
#pragma once

#include <map>
#include <string>

namespace testsupport {

// Fails the test, saying which package to install, when the file is missing (the server is not running).
std::map<std::string, std::string> readFixtureFile(const char* environmentVariable, const std::string& server,
                                                   const std::string& package);

}  // namespace testsupport
