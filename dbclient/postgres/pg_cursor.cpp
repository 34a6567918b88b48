#include "dbclient/postgres/pg_cursor.h"

#include <atomic>

#include "dbclient/postgres/pg_errors.h"

namespace dbclient::postgres {

namespace {

const char* const kReadFailure = "cannot read the rows";

std::string newCursorName() {
    static std::atomic<std::uint64_t> next{0};
    return "kestrivane_cursor_" + std::to_string(++next);
}

}  // namespace

PgCursor::PgCursor(std::shared_ptr<PgConnection> connection, std::string query, Replay replay,
                   std::string ordered)
    : connection_(std::move(connection)),
      query_(std::move(query)),
      ordered_(std::move(ordered)),
      replay_(replay),
      name_(newCursorName()) {}

PgCursor::~PgCursor() {
    reset();
}

bool PgCursor::held() const {
    return declared_ && connection_->session() == session_ &&
           connection_->ownCommitsFailed() == ownCommitsFailed_ &&
           (!inTransaction_ || connection_->transaction().changes() == transactionChanges_);
}

void PgCursor::reset() {
    // A held cursor keeps its rows on the server until it is closed or the session ends.
    if (held() && PQstatus(connection_->raw()) == CONNECTION_OK && !connection_->inFailedTransaction())
        connection_->tidy("CLOSE " + name_);
    declared_ = false;
}

void PgCursor::declare(Replay replay) {
    reset();
    // Outside a transaction only a cursor WITH HOLD outlives its own statement; inside the user's
    // it is part of that transaction, and sees what it changed.
    inTransaction_ = connection_->inTransaction();
    connection_->exec(
        "DECLARE " + name_ + " NO SCROLL CURSOR " + (inTransaction_ ? "" : "WITH HOLD ") + "FOR " + query_,
        {}, "cannot read the rows", replay);
    declared_ = true;
    session_ = connection_->session();
    transactionChanges_ = connection_->transaction().changes();
    ownCommitsFailed_ = connection_->ownCommitsFailed();
    position_ = 0;
}

PgResultPtr PgCursor::declareWithFirstPage(int limit) {
    reset();
    inTransaction_ = false;
    PgResultPtr rows;
    try {
        PgPipeline pipeline(
            *connection_,
            {{"BEGIN", {}, kReadFailure},
             {"DECLARE " + name_ + " NO SCROLL CURSOR WITH HOLD FOR " + query_, {}, kReadFailure},
             {"FETCH FORWARD " + std::to_string(limit) + " FROM " + name_, {}, kReadFailure}});
        pipeline.next();
        pipeline.next();
        rows = pipeline.next();
    } catch (const PgServerFailure& failure) {
        if (PQstatus(connection_->raw()) == CONNECTION_BAD) {
            // Our own read is asked once more of a new connection; the user's query never is.
            if (replay_ == Replay::Safe && !dynamic_cast<const PgLostConnection*>(&failure)) return nullptr;
            connection_->throwIfLost(failure, kReadFailure, false);
            throw;
        }
        // A failed statement leaves its transaction open and aborted.
        if (PQtransactionStatus(connection_->raw()) != PQTRANS_IDLE) connection_->tidy("ROLLBACK");
        throw;
    }
    connection_->commitBeforeNext();
    declared_ = true;
    session_ = connection_->session();
    transactionChanges_ = connection_->transaction().changes();
    ownCommitsFailed_ = connection_->ownCommitsFailed();
    position_ = PQntuples(rows.get());
    return rows;
}

PgResultPtr PgCursor::fetchHeld(std::int64_t skip, int limit) {
    if (skip == 0 && !connection_->inTransaction()) {
        if (PgResultPtr rows = declareWithFirstPage(limit)) return rows;
        declare(Replay::Never);
    }
    if (!held() || skip < position_) declare(replay_);
    if (skip > position_) {
        connection_->exec("MOVE FORWARD " + std::to_string(skip - position_) + " IN " + name_, {},
                          "cannot read the rows", Replay::Never);
        position_ = skip;
    }
    PgResultPtr rows = connection_->exec("FETCH FORWARD " + std::to_string(limit) + " FROM " + name_, {},
                                         "cannot read the rows", Replay::Never);
    position_ += PQntuples(rows.get());
    return rows;
}

PgResultPtr PgCursor::fetchOrdered(std::int64_t skip, int limit) const {
    return connection_->exec(ordered_ + " LIMIT " + std::to_string(limit) + " OFFSET " + std::to_string(skip),
                             {}, "cannot read the rows", replay_);
}

PgResultPtr PgCursor::fetch(std::int64_t skip, int limit) {
    if (connection_->pooled()) return fetchOrdered(skip, limit);
    // A query that runs afresh is sent again only as its own rules allow (see Replay).
    const bool wasHeld = held() && skip >= position_;
    try {
        return fetchHeld(skip, limit);
    } catch (const PgServerFailure& failure) {
        if (!wasHeld) throw;
        // The session went under the cursor, or was made again just before the fetch and has no
        // such cursor: run the query again, once, where our own reads may be sent again.
        const auto* lost = dynamic_cast<const PgLostConnection*>(&failure);
        const bool gone = (failure.sqlstate == "34000" && !held()) ||
                          (lost && !lost->transactionLost && replay_ == Replay::Safe);
        if (!gone) throw;
        declared_ = false;
        return fetchHeld(skip, limit);
    }
}

}  // namespace dbclient::postgres
