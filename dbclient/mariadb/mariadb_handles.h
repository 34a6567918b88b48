// Owners of Connector/C's handles; only the MariaDB backend's own files include this.
#pragma once

#include <mysql.h>

#include <memory>

namespace dbclient::mariadb {

struct ConnDeleter {
    void operator()(MYSQL* conn) const noexcept { mysql_close(conn); }
};
struct ResultDeleter {
    void operator()(MYSQL_RES* result) const noexcept { mysql_free_result(result); }
};
struct StmtDeleter {
    void operator()(MYSQL_STMT* stmt) const noexcept { mysql_stmt_close(stmt); }
};

using ConnPtr = std::unique_ptr<MYSQL, ConnDeleter>;
using ResultPtr = std::unique_ptr<MYSQL_RES, ResultDeleter>;
using StmtPtr = std::unique_ptr<MYSQL_STMT, StmtDeleter>;

}  // namespace dbclient::mariadb
