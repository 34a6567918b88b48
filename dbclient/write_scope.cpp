/*
 * Builds the SQL that brackets one write and runs it through the caller's callback: begin on
 * construction, commit on request, and the undo list on destruction while the scope is still open.
 */
#include "dbclient/write_scope.h"

#include "failure/failure.h"

namespace dbclient {

namespace {

const char* const kSavepoint = "kestrivane_write";

}  // namespace

WriteScope::Statements WriteScope::savepoint() {
    const std::string name = kSavepoint;
    // Rolling back to a savepoint leaves it in place, so undo also releases it, in that order.
    return {"SAVEPOINT " + name,
            "RELEASE SAVEPOINT " + name,
            {"ROLLBACK TO SAVEPOINT " + name, "RELEASE SAVEPOINT " + name}};
}

WriteScope::Statements WriteScope::transaction(const std::string& begin) {
    return {begin, "COMMIT", {"ROLLBACK"}};
}

WriteScope::Statements WriteScope::forWrite(bool inTransaction, const std::string& beginTransaction) {
    return inTransaction ? savepoint() : transaction(beginTransaction);
}

WriteScope::WriteScope(Execute execute, Statements statements, std::function<bool()> alive)
    : execute_(std::move(execute)), statements_(std::move(statements)), alive_(std::move(alive)) {
    execute_(statements_.begin, "cannot start the write");
}

WriteScope::~WriteScope() {
    if (!open_ || (alive_ && !alive_())) return;
    try {
        for (const std::string& sql : statements_.undo) execute_(sql, "cannot undo the write");
    } catch (const Failure&) {
        // The connection went, or the server ended the transaction: it has rolled back on its own.
    }
}

void WriteScope::commit() {
    // open_ is cleared only after the statement returns, so a commit that throws is still undone
    // by the destructor.
    execute_(statements_.commit, "cannot finish the write");
    open_ = false;
}

}  // namespace dbclient
