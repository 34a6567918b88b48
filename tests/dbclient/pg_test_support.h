// Shared by the PostgreSQL backend's tests: sign-in to the fixture server and a second connection
// of its own, standing for another user of the same database.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "dbclient/db_session.h"
#include "dbclient/metadata.h"
#include "dbclient/postgres/pg_handles.h"

namespace pgtest {

// The fixture's kolva database through the backend, as the role kolva.
std::shared_ptr<dbclient::DbDatabase> openKolva();

// A plain libpq connection as kolva (or as the superuser), for set-up and for checking what the
// backend really wrote.
class OtherUser {
  public:
    explicit OtherUser(bool superuser = false);
    void exec(const std::string& sql) const;
    // The first field of the first row; "<null>" for NULL, "<none>" without rows.
    std::string scalar(const std::string& sql) const;

  private:
    dbclient::postgres::PgConnPtr conn_;
};

// Other clients of the pooler that the fixture may put in front of the server: each has taken a
// server session of its own for a moment, so the pooler holds several and hands them out in turn,
// and the program's next transaction runs in another session than its last. Without a pooler,
// nothing.
class PoolerCrowd {
  public:
    explicit PoolerCrowd(int clients = 6);

  private:
    std::vector<dbclient::postgres::PgConnPtr> clients_;
};

// A schema of the test's own in kolva, dropped again at the end.
class ScratchSchema {
  public:
    explicit ScratchSchema(const std::string& name);
    ~ScratchSchema();
    const std::string& name() const { return name_; }
    const OtherUser& other() const { return other_; }

  private:
    std::string name_;
    OtherUser other_;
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

}  // namespace pgtest
