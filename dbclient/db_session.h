// Sessions, databases and the factory by ProgID: the entry points of the database client component.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbclient/metadata.h"
#include "dbclient/record_set.h"

namespace dbclient {

class DbDatabase {
  public:
    virtual ~DbDatabase() = default;

    void ResetServerError() { serverErrorCode_ = 0; }
    int ServerErrorCode() const { return serverErrorCode_; }

    virtual std::shared_ptr<MetadataObject> GetMetadata(const std::string& name) = 0;
    virtual std::shared_ptr<RecordSet> OpenRecordSet(const std::string& sql, std::int32_t options) = 0;

    virtual void BeginTrans() = 0;
    virtual void CommitTrans() = 0;
    virtual void Rollback() = 0;

    // Identifier quoting in the backend's own rules, for the one statement the program composes.
    virtual std::string quoteIdentifier(const std::string& name) const = 0;

    // Called from another thread while an operation runs: stops the server's work, and the
    // operation fails. The flag it leaves is cleared by clearCancel() before the next operation.
    virtual void cancel() {}
    virtual void clearCancel() {}
    // What the running operation waits for beyond the server's work (a lock another program
    // holds), in plain words; empty when nothing. Called from another thread.
    virtual std::string waitingFor() const { return {}; }

  protected:
    void setServerErrorCode(int code) { serverErrorCode_ = code; }

  private:
    int serverErrorCode_ = 0;
};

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
