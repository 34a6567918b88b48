// Shared by the MariaDB backend's tests: sign-in to the fixture server and a second connection of
// its own, standing for another user of the same database.
#pragma once

#include <memory>
#include <string>

#include "dbclient/db_session.h"
#include "dbclient/mariadb/mariadb_handles.h"

namespace mariadbtest {

// The fixture's kolva database through the backend, as the user kolva.
std::shared_ptr<dbclient::DbDatabase> openKolva();

// A plain Connector/C connection as kolva (or as the fixture's superuser), for set-up and for
// checking what the backend really wrote.
class OtherUser {
  public:
    explicit OtherUser(bool superuser = false);
    // One or more statements separated by ";".
    void exec(const std::string& sql) const;
    // The first field of the first row; "<null>" for NULL, "<none>" without rows.
    std::string scalar(const std::string& sql) const;

  private:
    dbclient::mariadb::ConnPtr conn_;
};

// A database of the test's own on the fixture server (kolva may make those named kv_...),
// dropped again at the end.
class ScratchDatabase {
  public:
    explicit ScratchDatabase(const std::string& name);
    ~ScratchDatabase();
    const std::string& name() const { return name_; }
    const OtherUser& other() const { return other_; }

  private:
    std::string name_;
    OtherUser other_;
};

}  // namespace mariadbtest
