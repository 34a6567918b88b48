// Shared by the tests of the server backends: sign-in to a fixture server, a plain connection of
// the test's own standing for another user of the same database, and readers of metadata objects.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbclient/db_session.h"
#include "dbclient/mariadb/mariadb_handles.h"
#include "dbclient/metadata.h"
#include "dbclient/postgres/pg_handles.h"

namespace servertest {

enum class Server { PostgreSQL, MariaDB };

// The fixture's kolva database through the program's backend, as the user kolva.
std::shared_ptr<dbclient::DbDatabase> openKolva(Server server);

// A plain libpq or Connector/C connection as kolva (or as the fixture's superuser), at the server
// itself, for set-up and for checking what the backend really wrote.
class OtherUser {
  public:
    explicit OtherUser(Server server, bool superuser = false);
    // One or more statements separated by ";".
    void exec(const std::string& sql) const;
    // The first field of the first row; "<null>" for NULL, "<none>" without rows.
    std::string scalar(const std::string& sql) const;

  private:
    dbclient::postgres::PgConnPtr pg_;
    dbclient::mariadb::ConnPtr mariadb_;
};

// A schema of the test's own in kolva, on MariaDB a database (kolva may make those named kv_...),
// dropped again at the end.
class Scratch {
  public:
    Scratch(Server server, const std::string& name);
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::string& name() const { return name_; }
    const OtherUser& other() const { return other_; }

  private:
    Server server_;
    std::string name_;
    OtherUser other_;
};

// Other clients of the pooler that the fixture may put in front of the PostgreSQL server: each has
// taken a server session of its own for a moment, so the pooler holds several and hands them out
// in turn, and the program's next transaction runs in another session than its last. Without a
// pooler, nothing.
class PoolerCrowd {
  public:
    explicit PoolerCrowd(int clients = 6);

  private:
    std::vector<dbclient::postgres::PgConnPtr> clients_;
};

// The attribute named `name` of `object`; fails the test when there is none.
dbclient::AttributeValue attribute(const dbclient::MetadataObject& object, const std::string& name);
dbclient::Value value(const dbclient::MetadataObject& object, const std::string& name);
std::shared_ptr<dbclient::MetadataObject> child(const dbclient::MetadataObject& object,
                                                const std::string& name);
std::string textOf(const dbclient::MetadataObject& object, const std::string& name);
std::vector<std::string> attributeNames(const dbclient::MetadataObject& object);
// Every attribute below `object`, as "path = value" lines, the way a deep walk reads them.
void walk(const dbclient::MetadataObject& object, const std::string& path, int depth,
          std::vector<std::string>& out);

}  // namespace servertest
