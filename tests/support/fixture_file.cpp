/*
 * Reads a file of KEY=VALUE lines, found through an environment variable, into a map; when the
 * file cannot be opened it records a test failure and throws, so the caller never gets a map.
 */
#include "tests/support/fixture_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace testsupport {

std::map<std::string, std::string> readFixtureFile(const char* environmentVariable, const std::string& server,
                                                   const std::string& package) {
    const char* path = std::getenv(environmentVariable);
    std::ifstream in(path ? path : "");
    if (!in) {
        ADD_FAILURE() << "the " << server << " test server is not running (no "
                      << (path ? path : environmentVariable) << "); install the Debian package " << package
                      << " and run the tests with ctest";
        // ADD_FAILURE only records the failure and lets the code run on, so the throw is what
        // stops the caller.
        throw std::runtime_error("no " + server + " fixture");
    }
    std::map<std::string, std::string> values;
    for (std::string line; std::getline(in, line);) {
        // Splits at the first '=', so A=b=c gives A the value b=c; a line without '=' is skipped.
        const auto eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

}  // namespace testsupport
