#include "tests/support/pg_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

namespace testsupport {

std::string PgFixture::uri(const std::string& database) const {
    return "postgresql://" + host + ":" + std::to_string(port) + "/" + (database.empty() ? dbname : database);
}

std::string PgFixture::superuserConninfo(const std::string& database) const {
    return "host=" + host + " port=" + std::to_string(port) + " user=" + superuser +
           " dbname=" + (database.empty() ? dbname : database);
}

const PgFixture& pgFixture() {
    static const PgFixture fixture = [] {
        const char* path = std::getenv("KV_PG_ENV");
        std::ifstream in(path ? path : "");
        if (!in) {
            ADD_FAILURE() << "the PostgreSQL test server is not running (no " << (path ? path : "KV_PG_ENV")
                          << "); install the Debian package postgresql-15 and run the tests with ctest";
            throw std::runtime_error("no PostgreSQL fixture");
        }
        std::map<std::string, std::string> values;
        for (std::string line; std::getline(in, line);) {
            const auto eq = line.find('=');
            if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
        }
        PgFixture f;
        f.host = values["HOST"];
        f.port = std::atoi(values["PORT"].c_str());
        f.user = values["USER"];
        f.password = values["PASSWORD"];
        f.dbname = values["DBNAME"];
        f.superuser = values["SUPERUSER"];
        f.dataDir = values["DATADIR"];
        return f;
    }();
    return fixture;
}

}  // namespace testsupport
