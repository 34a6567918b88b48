// One write's own scope, so a failed write leaves nothing behind: a savepoint inside the user's
// transaction, a transaction of its own outside one.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace dbclient {

class WriteScope {
  public:
    // Runs one statement of the scope on the backend's connection; `what` names the step for
    // the failure.
    using Execute = std::function<void(const std::string& sql, const std::string& what)>;

    struct Statements {
        std::string begin;
        std::string commit;
        std::vector<std::string> undo;
    };
    static Statements savepoint();
    static Statements transaction(const std::string& begin);
    // A savepoint inside the user's transaction, else a transaction of the write's own.
    static Statements forWrite(bool inTransaction, const std::string& beginTransaction);

    // Begins the scope. `alive` tells whether the connection still holds it: a lost connection
    // took it with it, and there is nothing to undo.
    WriteScope(Execute execute, Statements statements, std::function<bool()> alive = {});
    // Undoes the write unless commit() succeeded; never throws.
    ~WriteScope();
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

    void commit();

  private:
    Execute execute_;
    Statements statements_;
    std::function<bool()> alive_;
    bool open_ = true;
};

}  // namespace dbclient
