/*
 * Turns the fixture files of the two database servers into structures that tests read. Each
 * accessor parses its file once, on the first successful call, and returns the same constant
 * object afterwards, so later changes to the file go unseen.
 */
#include "tests/support/server_fixture.h"

#include <cstdlib>
#include <map>

#include "tests/support/fixture_file.h"

namespace testsupport {

namespace {

// Takes the map by non-const reference because operator[] inserts an empty string for a key the
// file lacks; a missing PORT therefore ends as port 0, not as an error here.
void readCommon(std::map<std::string, std::string>& values, ServerFixture& f) {
    f.host = values["HOST"];
    f.port = std::atoi(values["PORT"].c_str());
    f.user = values["USER"];
    f.password = values["PASSWORD"];
    f.dbname = values["DBNAME"];
    f.superuser = values["SUPERUSER"];
}

}  // namespace

std::string ServerFixture::uri(const std::string& database) const {
    return scheme + "://" + host + ":" + std::to_string(port) + "/" + (database.empty() ? dbname : database);
}

std::string PgFixture::superuserConninfo(const std::string& database) const {
    return "host=" + host + " port=" + std::to_string(serverPort) + " user=" + superuser +
           " dbname=" + (database.empty() ? dbname : database);
}

const PgFixture& pgFixture() {
    static const PgFixture fixture = [] {
        auto values = readFixtureFile("KV_PG_ENV", "PostgreSQL", "postgresql-15");
        PgFixture f;
        f.scheme = "postgresql";
        readCommon(values, f);
        // Falls back to the port read by readCommon(), which must therefore run first.
        f.serverPort = values.count("SERVER_PORT") ? std::atoi(values["SERVER_PORT"].c_str()) : f.port;
        f.poolMode = values["POOL_MODE"];
        f.dataDir = values["DATADIR"];
        return f;
    }();
    return fixture;
}

const MariaDbFixture& mariadbFixture() {
    static const MariaDbFixture fixture = [] {
        auto values = readFixtureFile("KV_MARIADB_ENV", "MariaDB", "mariadb-server");
        MariaDbFixture f;
        f.scheme = "mariadb";
        readCommon(values, f);
        f.superPassword = values["SUPERPASSWORD"];
        f.socket = values["SOCKET"];
        return f;
    }();
    return fixture;
}

}  // namespace testsupport
