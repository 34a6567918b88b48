// One Connector/C connection: prepared statements with bound values, and the transaction state.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "dbclient/mariadb/mariadb_handles.h"
#include "dbclient/record_set.h"
#include "dbclient/value.h"

namespace dbclient::mariadb {

struct ResultColumn {
    std::string name;
    std::string typeName;
};

struct Rows {
    std::vector<ResultColumn> columns;
    std::vector<std::vector<Value>> rows;
    std::uint64_t affected = 0;  // rows found by an UPDATE (the connection asks for found rows), or deleted
};

// Signs in again as the first sign-in did: a new handle and the server it reached, or a ServerFailure.
using Reopen = std::function<std::pair<ConnPtr, std::string>()>;

// A server that closed the connection while it was idle (a node stopped, a session killed) is found
// before the next statement is sent. With no transaction open the connection is made again once,
// to the first of the named hosts that answers, and the statement goes on; with one open the
// statement fails saying the transaction was lost and which server the connection reached again.
class Connection {
  public:
    Connection(ConnPtr conn, std::string label, Reopen reopen = {})
        : conn_(std::move(conn)), label_(std::move(label)), reopen_(std::move(reopen)) {}

    // Runs `sql` as a prepared statement with `params` bound to its "?" in order; throws
    // ServerFailure naming `what`.
    Rows run(const std::string& sql, const std::vector<Value>& params = {},
             const std::string& what = "the query failed") const;
    // Runs one statement without parameters and without rows (START TRANSACTION, SAVEPOINT ...).
    void command(const std::string& sql, const std::string& what) const;

    bool inTransaction() const;
    std::string currentDatabase() const;  // empty when none is chosen
    std::string serverVersion() const;
    // How the server stores table names: 0 as written, else folded to lower case.
    int lowerCaseTableNames() const;
    // The server as the database name named it: host:port, or the socket's path.
    const std::string& label() const { return label_; }
    MYSQL* raw() const { return conn_.get(); }

  private:
    // Before a statement: finds a connection the server closed and makes it again as above.
    void prepareToSend(const std::string& what) const;
    bool foundLost() const;
    void reconnect() const;

    mutable ConnPtr conn_;
    mutable std::string label_;
    Reopen reopen_;
    mutable int lowerCaseTableNames_ = -1;
};

// Identifier quoting in MariaDB's rules: backticks, a backtick inside doubled.
std::string quoteIdentifier(const std::string& name);

}  // namespace dbclient::mariadb
