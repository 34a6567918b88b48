// One forward-only server-side cursor over a query, for the record sets that have no row identity
// to page by: pages follow one run of the query, so they never overlap or skip, and the next page
// goes on where the last one ended instead of reading past an offset again.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "dbclient/mariadb/mariadb_connection.h"
#include "dbclient/mariadb/mariadb_handles.h"
#include "dbclient/value.h"

namespace dbclient::mariadb {

class RowReader;

class Cursor {
  public:
    // `mayRunAgain`: the query may run again on a new connection when the old one is lost under
    // the cursor.
    Cursor(std::shared_ptr<Connection> connection, std::string query, bool mayRunAgain);
    ~Cursor();
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    // Up to `limit` rows from position `skip` (0-based) on. A position behind the cursor runs the
    // query again from the start.
    std::vector<std::vector<Value>> fetch(std::int64_t skip, int limit);
    // The next fetch runs the query again (Refresh).
    void reset();

  private:
    // The same session, and no transaction began or ended since the query ran.
    bool held() const;
    void open();
    std::vector<std::vector<Value>> fetchHeld(std::int64_t skip, int limit);

    const std::shared_ptr<Connection> connection_;
    const std::string query_;
    const bool mayRunAgain_;
    StmtPtr stmt_;
    ResultPtr meta_;
    std::unique_ptr<RowReader> reader_;
    std::uint64_t session_ = 0;
    std::uint64_t transactionChanges_ = 0;
    std::int64_t position_ = 0;
    bool atEnd_ = false;
};

}  // namespace dbclient::mariadb
