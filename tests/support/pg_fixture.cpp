/*
 * Loads the fixture's values once into a shared record and builds connection texts from it: a URI
 * on `port` and a keyword string on `serverPort`.
 */
#include "tests/support/pg_fixture.h"

#include "tests/support/fixture_file.h"

#include <cstdlib>

namespace testsupport {

std::string PgFixture::uri(const std::string& database) const {
    return "postgresql://" + host + ":" + std::to_string(port) + "/" + (database.empty() ? dbname : database);
}

std::string PgFixture::superuserConninfo(const std::string& database) const {
    return "host=" + host + " port=" + std::to_string(serverPort) + " user=" + superuser +
           " dbname=" + (database.empty() ? dbname : database);
}

const PgFixture& pgFixture() {
    // Filled on the first call and kept, so a later change of the file or the variable goes
    // unseen.
    static const PgFixture fixture = [] {
        auto values = readFixtureFile("KV_PG_ENV", "PostgreSQL", "postgresql-15");
        PgFixture f;
        f.host = values["HOST"];
        f.port = std::atoi(values["PORT"].c_str());
        // Without SERVER_PORT both ports are the same: PORT=6432 alone gives 6432 twice. Indexing
        // without the count would yield an empty text, which atoi turns into 0.
        f.serverPort = values.count("SERVER_PORT") ? std::atoi(values["SERVER_PORT"].c_str()) : f.port;
        f.poolMode = values["POOL_MODE"];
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
