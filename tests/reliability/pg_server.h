// A PostgreSQL server of the faults tests' own, made by the fixture script, so restarting it or
// ending its sessions disturbs no other test; and a superuser connection to it for the faults.
#pragma once

#include <libpq-fe.h>

#include <map>
#include <memory>
#include <string>

namespace reliability {

struct PgServer {
    std::string dir;
    std::map<std::string, std::string> env;  // fixture.env

    // Runs the fixture script with `action` (start, stop, restart, halt, resume) on this server.
    static void script(const std::string& action, const std::string& dir);
    std::string conninfo(const std::string& applicationName) const;
    std::string password() const { return env.at("PASSWORD"); }
};

// Started on first use, stopped when the test program ends.
const PgServer& pgServer();

class Superuser {
  public:
    Superuser();
    std::string scalar(const std::string& sql);
    void exec(const std::string& sql);
    // Ends the sessions named `applicationName` and waits until the server lists none of them.
    void terminate(const std::string& applicationName);

  private:
    struct Finish {
        void operator()(PGconn* c) const { PQfinish(c); }
    };
    std::unique_ptr<PGconn, Finish> conn_;
};

}  // namespace reliability
