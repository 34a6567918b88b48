// The replicated and clustered test servers: where their nodes listen, how to sign in, and the
// fixture script that stops, promotes and restarts nodes while a test runs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbclient/db_session.h"

namespace clustertest {

struct Cluster {
    std::string host;        // 127.0.0.1
    std::vector<int> ports;  // node 1 first; for PostgreSQL node 1 is the primary
    std::string user;        // kolva
    std::string password;    // set by the fixture
    std::string dbname;      // kolva
    std::string script;      // the fixture script
    std::string dir;         // its folder

    // "127.0.0.1:P1,127.0.0.1:P2,127.0.0.1:P3" in the order of `nodes` (1-based).
    std::string hostList(const std::vector<int>& nodes) const;
    // Runs the fixture script with `action` on node `node` and waits for it; fails the test when it fails.
    void run(const std::string& action, int node) const;
    // The backend's database as kolva, through DbSession::Connect.
    std::shared_ptr<dbclient::DbDatabase> connect(const std::string& databaseName) const;
};

// The PostgreSQL primary with two standbys (KV_PG_REPLICAS_ENV).
const Cluster& pgReplicas();
// The three Galera nodes (KV_GALERA_ENV).
const Cluster& galera();

// The first field of the first row of `sql` on `database`, as text ("<null>" for NULL).
std::string scalar(dbclient::DbDatabase& database, const std::string& sql);

// The position of the row of `set` whose first field is `key`; fails the test when there is none.
std::int64_t rowWithKey(dbclient::RecordSet& set, std::int64_t key);
// Makes that row current, sets `column` to `value` and writes it with Update.
void edit(dbclient::RecordSet& set, std::int64_t key, int column, const std::string& value);

}  // namespace clustertest
