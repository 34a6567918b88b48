#include "tests/support/mariadb_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

namespace testsupport {

std::string MariaDbFixture::uri(const std::string& database) const {
    return "mariadb://" + host + ":" + std::to_string(port) + "/" + (database.empty() ? dbname : database);
}

const MariaDbFixture& mariadbFixture() {
    static const MariaDbFixture fixture = [] {
        const char* path = std::getenv("KV_MARIADB_ENV");
        std::ifstream in(path ? path : "");
        if (!in) {
            ADD_FAILURE() << "the MariaDB test server is not running (no " << (path ? path : "KV_MARIADB_ENV")
                          << "); install the Debian package mariadb-server and run the tests with ctest";
            throw std::runtime_error("no MariaDB fixture");
        }
        std::map<std::string, std::string> values;
        for (std::string line; std::getline(in, line);) {
            const auto eq = line.find('=');
            if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        MariaDbFixture f;
        f.host = values["HOST"];
        f.port = std::atoi(values["PORT"].c_str());
        f.user = values["USER"];
        f.password = values["PASSWORD"];
        f.dbname = values["DBNAME"];
        f.superuser = values["SUPERUSER"];
        f.superPassword = values["SUPERPASSWORD"];
        f.socket = values["SOCKET"];
        return f;
    }();
    return fixture;
}

}  // namespace testsupport
