// The PostgreSQL server of the test fixture: where it listens and how to sign in.
#pragma once

#include <string>

namespace testsupport {

struct PgFixture {
    std::string host;       // 127.0.0.1
    int port = 0;           // where the program signs in: the server, or a pooler in front of it
    int serverPort = 0;     // the server itself, for set-up and for other users
    std::string poolMode;   // "transaction" or "session" behind a pooler, else empty
    std::string user;       // kolva
    std::string password;   // set by the fixture
    std::string dbname;     // kolva
    std::string superuser;  // the role that owns the cluster
    std::string dataDir;

    // "postgresql://127.0.0.1:PORT/kolva" without user or password: those go in the connect string.
    std::string uri(const std::string& database = {}) const;
    // A libpq keyword string that signs in as the superuser (for test set-up and checks), at the
    // server itself.
    std::string superuserConninfo(const std::string& database = {}) const;
};

// Reads the file the fixture wrote (KV_PG_ENV); fails the test with what to install when the
// server is not there.
const PgFixture& pgFixture();

}  // namespace testsupport
