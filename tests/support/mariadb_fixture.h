// The MariaDB server of the test fixture: where it listens and how to sign in.
#pragma once

#include <string>

namespace testsupport {

struct MariaDbFixture {
    std::string host;  // 127.0.0.1
    int port = 0;
    std::string user;      // kolva
    std::string password;  // set by the fixture
    std::string dbname;    // kolva
    std::string superuser;
    std::string superPassword;
    std::string socket;  // the server's Unix socket, in the fixture's folder

    // "mariadb://127.0.0.1:PORT/kolva" without user or password: those go in the connect string.
    std::string uri(const std::string& database = {}) const;
};

// Reads the file the fixture wrote (KV_MARIADB_ENV); fails the test with what to install when the
// server is not there.
const MariaDbFixture& mariadbFixture();

}  // namespace testsupport
