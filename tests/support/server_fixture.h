// The PostgreSQL and the MariaDB server of the test fixtures: where they listen and how to sign in.
#pragma once

#include <string>

namespace testsupport {

struct ServerFixture {
    std::string scheme;     // "postgresql" or "mariadb"
    std::string host;       // 127.0.0.1
    int port = 0;           // where the program signs in: the server, or a pooler in front of it
    std::string user;       // kolva
    std::string password;   // set by the fixture
    std::string dbname;     // kolva
    std::string superuser;  // the server's own administrator

    // "SCHEME://127.0.0.1:PORT/kolva" without user or password: those go in the connect string.
    std::string uri(const std::string& database = {}) const;
};

struct PgFixture : ServerFixture {
    int serverPort = 0;    // the server itself, for set-up and for other users
    std::string poolMode;  // "transaction" or "session" behind a pooler, else empty
    std::string dataDir;

    // A libpq keyword string that signs in as the superuser (for test set-up and checks), at the
    // server itself.
    std::string superuserConninfo(const std::string& database = {}) const;
};

struct MariaDbFixture : ServerFixture {
    std::string superPassword;
    std::string socket;  // the server's Unix socket, in the fixture's folder
};

// Read the file the fixture wrote (KV_PG_ENV, KV_MARIADB_ENV); they fail the test with what to
// install when the server is not there.
const PgFixture& pgFixture();
const MariaDbFixture& mariadbFixture();

}  // namespace testsupport
