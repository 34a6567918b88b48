// Sessions, databases and the factory by ProgID: the entry points of the database client component.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbclient/db_database.h"

namespace dbclient {

class DbSession {
  public:
    // Opens the database named by `databaseName` (see the README's "Connecting") as the user in
    // `connectString` ("user/password"). A refused sign-in sets ServerErrorCode() to 1017.
    std::shared_ptr<DbDatabase> Connect(const std::string& databaseName, const std::string& connectString,
                                        std::int32_t options);
    int ServerErrorCode() const { return serverErrorCode_; }

  private:
    int serverErrorCode_ = 0;
};

inline constexpr int kRefusedSignIn = 1017;
// An operation the user cancelled.
inline constexpr int kCancelledByUser = 1013;

// "VexmarInProcServer.XVexSession" gives a new session; any other ProgID fails.
std::shared_ptr<DbSession> CreateObject(const std::string& progId);

}  // namespace dbclient
