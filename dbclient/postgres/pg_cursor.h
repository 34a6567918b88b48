// One forward-only server-side cursor over a query, for the record sets that have no row identity
// to page by: pages follow one run of the query, so they never overlap or skip, and the next page
// goes on where the last one ended instead of scanning from the start. Outside a transaction the
// first page comes before the server has read the query to its end. Behind a pooler nothing of a
// session outlives its transaction: each page is then read by one statement of its own, in an order
// that is the same on every run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "dbclient/postgres/pg_connection.h"

namespace dbclient::postgres {

class PgCursor {
  public:
    // `replay`: whether the query may be sent again over a new connection (see Replay).
    // `ordered`: the query with an ORDER BY that gives its rows one order on every run, for reads
    // behind a pooler.
    PgCursor(std::shared_ptr<PgConnection> connection, std::string query, Replay replay, std::string ordered);
    ~PgCursor();
    PgCursor(const PgCursor&) = delete;
    PgCursor& operator=(const PgCursor&) = delete;

    // Up to `limit` rows from position `skip` (0-based) on. A position behind the cursor runs the
    // query again from the start.
    PgResultPtr fetch(std::int64_t skip, int limit);
    // The next fetch runs the query again (Refresh).
    void reset();

  private:
    // Whether the server still holds the cursor: the same session, and for a cursor declared in
    // the user's transaction, that same transaction.
    bool held() const;
    void declare(Replay replay);
    // Outside a transaction, the first page of a new run: the cursor is declared WITH HOLD in a
    // transaction of its own that stays open until the connection's next statement, so the page
    // comes as soon as the server has it, not once it has read the query to its end. Null when
    // the connection went under it and the read, being ours, may be asked again.
    PgResultPtr declareWithFirstPage(int limit);
    PgResultPtr fetchHeld(std::int64_t skip, int limit);
    PgResultPtr fetchOrdered(std::int64_t skip, int limit) const;

    const std::shared_ptr<PgConnection> connection_;
    const std::string query_;
    const std::string ordered_;
    const Replay replay_;
    const std::string name_;
    bool declared_ = false;
    bool inTransaction_ = false;
    std::uint64_t session_ = 0;
    std::uint64_t transactionChanges_ = 0;
    std::uint64_t ownCommitsFailed_ = 0;
    std::int64_t position_ = 0;
};

}  // namespace dbclient::postgres
