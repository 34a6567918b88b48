/*
 * Fills one shared description of the MariaDB test server from its fixture file and builds
 * connection addresses from it.
 */
#include "tests/support/mariadb_fixture.h"

#include "tests/support/fixture_file.h"

#include <cstdlib>

namespace testsupport {

std::string MariaDbFixture::uri(const std::string& database) const {
    return "mariadb://" + host + ":" + std::to_string(port) + "/" + (database.empty() ? dbname : database);
}

const MariaDbFixture& mariadbFixture() {
    // Built on the first call and kept; if the read throws, nothing is kept and the next call
    // reads again.
    static const MariaDbFixture fixture = [] {
        auto values = readFixtureFile("KV_MARIADB_ENV", "MariaDB", "mariadb-server");
        MariaDbFixture f;
        f.host = values["HOST"];
        // A key the file lacks reads as an empty string, so a missing PORT becomes 0.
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
