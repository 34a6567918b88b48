#include "dbclient/mariadb/mariadb_cursor.h"

#include "dbclient/mariadb/mariadb_errors.h"
#include "dbclient/mariadb/mariadb_values.h"

namespace dbclient::mariadb {

namespace {

const char* const kWhat = "cannot read the rows";

}  // namespace

Cursor::Cursor(std::shared_ptr<Connection> connection, std::string query, bool mayRunAgain)
    : connection_(std::move(connection)), query_(std::move(query)), mayRunAgain_(mayRunAgain) {}

Cursor::~Cursor() = default;

bool Cursor::held() const {
    return stmt_ && connection_->session() == session_ &&
           connection_->transaction().changes() == transactionChanges_;
}

void Cursor::reset() {
    reader_.reset();
    meta_.reset();
    stmt_.reset();
}

void Cursor::open() {
    reset();
    stmt_ = connection_->openCursor(query_, kWhat);
    meta_.reset(mysql_stmt_result_metadata(stmt_.get()));
    if (!meta_) throw failure(kWhat, mysql_stmt_errno(stmt_.get()), mysql_stmt_error(stmt_.get()));
    reader_ = std::make_unique<RowReader>(stmt_.get(), meta_.get());
    session_ = connection_->session();
    transactionChanges_ = connection_->transaction().changes();
    position_ = 0;
    atEnd_ = false;
}

std::vector<std::vector<Value>> Cursor::fetchHeld(std::int64_t skip, int limit) {
    if (!held() || skip < position_) open();
    std::vector<std::vector<Value>> rows;
    connection_->reading(kWhat, [&] {
        while (!atEnd_ && static_cast<int>(rows.size()) < limit) {
            auto row = reader_->next(kWhat);
            if (!row) {
                atEnd_ = true;
                break;
            }
            if (position_++ >= skip) rows.push_back(std::move(*row));
        }
    });
    return rows;
}

std::vector<std::vector<Value>> Cursor::fetch(std::int64_t skip, int limit) {
    const bool transactionWasOpen = connection_->transaction().state() == TransactionState::Open;
    // A query that runs afresh has had its one new connection already.
    const bool wasHeld = held() && skip >= position_;
    try {
        return fetchHeld(skip, limit);
    } catch (const ServerFailure& failure) {
        // The session went under the cursor: a read of our own, so the query runs again on a new
        // connection, once, unless the user's transaction went with the old one.
        if (!wasHeld || !mayRunAgain_ || failure.kind != ErrorKind::ConnectionLost || transactionWasOpen)
            throw;
        reset();
        return fetchHeld(skip, limit);
    }
}

}  // namespace dbclient::mariadb
