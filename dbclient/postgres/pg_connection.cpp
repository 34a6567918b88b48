#include "dbclient/postgres/pg_connection.h"

#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <thread>

#include "dbclient/lost_connection.h"
#include "dbclient/postgres/pg_errors.h"
#include "dbclient/postgres/pg_server_role.h"
#include "failure/failure.h"

namespace dbclient::postgres {

namespace {

// libpq's texts run over several lines; a message box wants one.
std::string oneLine(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

const char* const kLost = kConnectionLost;

void keepNotice(void* connection, const char* message) {
    static_cast<std::string*>(connection)->assign(message ? message : "");
}

}  // namespace

PgConnection::PgConnection(PgConnPtr conn) : conn_(std::move(conn)) {
    // Notices would go to standard error; the one that matters (the server's farewell) names why
    // a connection was lost.
    PQsetNoticeProcessor(conn_.get(), &keepNotice, &lastNotice_);
    takeCancelKey();
}

void PgConnection::takeCancelKey() const {
    const std::lock_guard lock(cancelMutex_);
    cancelKey_ = std::shared_ptr<PGcancel>(PQgetCancel(conn_.get()), PgCancelDeleter());
}

void PgConnection::cancel() const {
    cancelRequested_ = true;
    std::shared_ptr<PGcancel> key;
    std::vector<std::shared_ptr<const PgConnection>> beside;
    {
        const std::lock_guard lock(cancelMutex_);
        key = cancelKey_;
        for (const auto& weak : beside_)
            if (auto other = weak.lock()) beside.push_back(std::move(other));
    }
    for (const auto& other : beside) other->cancel();
    if (!key) return;
    // The request is a connection of its own to the server, which a dead link holds up: the
    // caller does not wait for it.
    std::thread([key] {
        char reason[256];
        PQcancel(key.get(), reason, sizeof reason);
    }).detach();
}

std::shared_ptr<PgConnection> PgConnection::adoptBeside(PgConnPtr conn) const {
    auto other = std::make_shared<PgConnection>(std::move(conn));
    {
        const std::lock_guard lock(cancelMutex_);
        std::erase_if(beside_, [](const auto& weak) { return weak.expired(); });
        beside_.push_back(other);
    }
    // A cancel that came while it connected reaches it as well.
    if (cancelRequested_) other->cancel();
    return other;
}

void PgConnection::throwIfCancelled(const std::string& what) const {
    if (cancelRequested_) throw failures::component(what + ": cancelled by the user");
}

bool PgConnection::foundLost() const {
    PGconn* const c = conn_.get();
    if (PQstatus(c) == CONNECTION_BAD) return true;
    // A server that went away while we were idle left its farewell and the end of the stream on
    // the socket; reading them now tells whether the statement would go to a dead session.
    // Reading stops at data, so read on (the farewell parsed as a notice) until the end of the
    // stream shows or nothing more waits; a few rounds hold all a closing server sends.
    for (int round = 0; round < 8 && PQstatus(c) != CONNECTION_BAD; ++round) {
        pollfd fd{PQsocket(c), POLLIN, 0};
        if (fd.fd < 0 || ::poll(&fd, 1, 0) <= 0) break;
        if (PQconsumeInput(c) != 1) break;
        PQisBusy(c);
    }
    return PQstatus(c) == CONNECTION_BAD;
}

void PgConnection::noteLoss() const {
    transaction_.connectionLost();
}

bool PgConnection::reconnect() const {
    lastNotice_.clear();
    ++sessions_;
    PQreset(conn_.get());
    takeCancelKey();
    return PQstatus(conn_.get()) == CONNECTION_OK;
}

std::string PgConnection::reconnectAfterLostTransaction() const {
    // The transaction is gone whatever happens now, so connecting again replays nothing; it lets the
    // message say which server (of several named) the next commands will reach.
    if (reconnect()) return "; connected again, now to " + serverInUse(conn_.get());
    return "; could not connect again: " + oneLine(PQerrorMessage(conn_.get()));
}

std::string PgConnection::lossReason(const std::string& stale) const {
    std::string reason = oneLine(lastNotice_);
    std::string fresh = PQerrorMessage(conn_.get());
    if (!stale.empty() && fresh.starts_with(stale)) fresh.erase(0, stale.size());
    const std::string libpq = oneLine(fresh);
    if (!libpq.empty() && libpq != reason) reason += (reason.empty() ? "" : "; ") + libpq;
    return reason.empty() ? std::string("no reason given") : reason;
}

void PgConnection::settleOwnTransaction(const std::string& what) const {
    if (!ownTransaction_) return;
    ownTransaction_ = false;
    if (foundLost()) {
        ++ownCommitsFailed_;
        return;
    }
    // The commit finishes what the transaction held (a cursor's rows are read to their end), so
    // it may fail on a row never read before; the next read of it meets that failure itself.
    const PgResultPtr done(PQexec(conn_.get(), "COMMIT"));
    if (PQresultStatus(done.get()) == PGRES_COMMAND_OK) return;
    ++ownCommitsFailed_;
    if (PQtransactionStatus(conn_.get()) != PQTRANS_IDLE)
        const PgResultPtr undone(PQexec(conn_.get(), "ROLLBACK"));
    // The user stopped the operation that waited for it.
    if (cancelRequested_) check(done.get(), conn_.get(), what);
}

void PgConnection::prepareToSend(const std::string& what) const {
    settleOwnTransaction(what);
    const bool lostUsers = transaction_.state() == TransactionState::Open;
    const bool inTransactionBefore = inTransaction() || lostUsers;
    const std::string stale = PQerrorMessage(conn_.get());
    if (!foundLost()) return;
    noteLoss();
    // Nothing of the statement was sent, so it may go to a new connection, unless it belongs to
    // a transaction that went with the old one.
    if (inTransactionBefore) {
        const std::string reason = lossReason(stale);
        throw PgLostConnection(what + ": " + (lostUsers ? kTransactionLost : kLost) + " (" + reason + ")" +
                                   (lostUsers ? reconnectAfterLostTransaction() : ""),
                               false, lostUsers);
    }
    const std::string reason = lossReason(stale);
    if (!reconnect())
        throw PgLostConnection(what + ": " + kLost + " (" + reason +
                                   ") and could not be made again: " + oneLine(PQerrorMessage(conn_.get())),
                               false, false);
}

void PgConnection::throwIfLost(const PgServerFailure& failure, const std::string& what,
                               bool inTransactionBefore) const {
    if (PQstatus(conn_.get()) != CONNECTION_BAD) return;
    if (dynamic_cast<const PgLostConnection*>(&failure)) return;
    const bool lostUsers = inTransactionBefore && transaction_.state() == TransactionState::Open;
    noteLoss();
    const std::string reason = lossReason();
    throw PgLostConnection(what + ": " + (lostUsers ? kTransactionLost : kLost) + " (" + reason + ")" +
                               (lostUsers ? reconnectAfterLostTransaction() : ""),
                           true, lostUsers);
}

template <typename Statement>
auto PgConnection::run(const std::string& what, Replay& replay, Statement&& statement) const
    -> decltype(statement()) {
    prepareToSend(what);
    const bool inTransactionBefore = inTransaction();
    try {
        return statement();
    } catch (const PgServerFailure& failure) {
        if (PQstatus(conn_.get()) != CONNECTION_BAD) throw;
        if (inTransactionBefore || replay == Replay::Never) {
            throwIfLost(failure, what, inTransactionBefore);
            throw;
        }
        // A read with no transaction open: the old server's answer is lost, so ask a new one,
        // once.
        const std::string reason = lossReason();
        if (!reconnect())
            throw PgLostConnection(what + ": " + kLost + " (" + reason + ") and could not be made again: " +
                                       oneLine(PQerrorMessage(conn_.get())),
                                   true, false);
    }
    try {
        return statement();
    } catch (const PgServerFailure& failure) {
        throwIfLost(failure, what, false);
        throw;
    }
}

PgResultPtr PgConnection::exec(const std::string& sql, const std::vector<PgParam>& params,
                               const std::string& what, Replay replay) const {
    std::vector<const char*> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    values.reserve(params.size());
    for (const PgParam& p : params) {
        values.push_back(p.text ? p.text->data() : nullptr);
        lengths.push_back(p.text ? static_cast<int>(p.text->size()) : 0);
        formats.push_back(p.binary ? 1 : 0);
    }
    return run(what, replay, [&] {
        const auto start = std::chrono::steady_clock::now();
        PgResultPtr result(PQexecParams(conn_.get(), sql.c_str(), static_cast<int>(params.size()), nullptr,
                                        values.data(), lengths.data(), formats.data(), 0));
        fastestTurn_ = std::min(fastestTurn_, std::chrono::duration_cast<std::chrono::microseconds>(
                                                  std::chrono::steady_clock::now() - start));
        check(result.get(), conn_.get(), what);
        return result;
    });
}

void PgConnection::copyOut(const std::string& sql, const std::string& what,
                           const std::function<void(std::string_view)>& line) const {
    Replay replay = Replay::Never;
    run(what, replay, [&] {
        const PgResultPtr started(PQexec(conn_.get(), sql.c_str()));
        if (PQresultStatus(started.get()) != PGRES_COPY_OUT) {
            check(started.get(), conn_.get(), what);
            throw failures::component(what + ": the server sent no rows to copy");
        }
        std::exception_ptr thrown;
        for (;;) {
            char* raw = nullptr;
            const int size = PQgetCopyData(conn_.get(), &raw, 0);
            if (size < 0) break;  // the end, or a failure PQgetResult tells
            const PgMemoryPtr<char> data(raw);
            if (thrown) continue;
            std::string_view text(raw, static_cast<std::size_t>(size));
            if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
            try {
                line(text);
            } catch (...) {
                thrown = std::current_exception();
            }
        }
        PgResultPtr ended(PQgetResult(conn_.get()));
        while (PgResultPtr(PQgetResult(conn_.get()))) {
        }
        if (thrown) std::rethrow_exception(thrown);
        check(ended.get(), conn_.get(), what);
    });
}

std::optional<std::chrono::microseconds> PgConnection::fastestTurn() const {
    if (fastestTurn_ == std::chrono::microseconds::max()) return std::nullopt;
    return fastestTurn_;
}

void PgConnection::command(const std::string& sql, const std::string& what) const {
    Replay replay = Replay::Safe;
    run(what, replay, [&] {
        PgResultPtr result(PQexec(conn_.get(), sql.c_str()));
        check(result.get(), conn_.get(), what);
    });
}

namespace {

// PostgreSQL counts the error position in characters from 1; the editor wants the byte offset.
std::int64_t bytePosition(const pg_result* result, const std::string& sql) {
    const char* field = result ? PQresultErrorField(result, PG_DIAG_STATEMENT_POSITION) : nullptr;
    if (!field) return -1;
    long long characters = std::atoll(field);
    if (characters <= 0) return -1;
    std::size_t at = 0;
    while (at < sql.size() && --characters > 0) {
        ++at;
        while (at < sql.size() && (static_cast<unsigned char>(sql[at]) & 0xC0) == 0x80) ++at;
    }
    return static_cast<std::int64_t>(at);
}

void checkOwn(const pg_result* result, const pg_conn* conn, const std::string& what, const std::string& sql) {
    try {
        check(result, conn, what);
    } catch (const PgServerFailure& failure) {
        if (failure.kind == PgErrorKind::ConnectionLost) throw;
        throw StatementFailure(failure.message, bytePosition(result, sql));
    }
}

}  // namespace

StatementOutcome PgConnection::runOwnStatement(const std::string& sql, const std::string& what) const {
    Replay replay = Replay::Never;
    return run(what, replay, [&] {
        const PgResultPtr prepared(PQprepare(conn_.get(), "", sql.c_str(), 0, nullptr));
        checkOwn(prepared.get(), conn_.get(), what, sql);
        const PgResultPtr described(PQdescribePrepared(conn_.get(), ""));
        checkOwn(described.get(), conn_.get(), what, sql);
        if (PQnfields(described.get()) > 0) return StatementOutcome{true, -1};
        const PgResultPtr done(PQexecPrepared(conn_.get(), "", 0, nullptr, nullptr, nullptr, 0));
        checkOwn(done.get(), conn_.get(), what, sql);
        const char* tuples = PQcmdTuples(done.get());
        return StatementOutcome{false, tuples && *tuples ? std::atoll(tuples) : -1};
    });
}

void PgConnection::tidy(const std::string& sql) const {
    if (foundLost()) return;
    // A failure here is the session's end or a cursor already gone: either way nothing to tidy.
    const PgResultPtr result(PQexec(conn_.get(), sql.c_str()));
}

std::string PgConnection::quoteIdentifier(const std::string& name) const {
    PgMemoryPtr<char> quoted(PQescapeIdentifier(conn_.get(), name.data(), name.size()));
    if (!quoted) check(nullptr, conn_.get(), "cannot quote the name \"" + name + "\"");
    return quoted.get();
}

bool PgConnection::pooled() const {
    if (!pooled_ || pooledSession_ != sessions_) {
        // A pooler hands the client a process id of its own making; the server's differs.
        const PgResultPtr pid = exec("SELECT pg_catalog.pg_backend_pid()", {}, "cannot read the rows");
        pooled_ = std::atoi(PQgetvalue(pid.get(), 0, 0)) != PQbackendPID(conn_.get());
        pooledSession_ = sessions_;
    }
    return *pooled_;
}

bool PgConnection::inTransaction() const {
    if (ownTransaction_) return false;
    const PGTransactionStatusType status = PQtransactionStatus(conn_.get());
    return status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

bool PgConnection::inFailedTransaction() const {
    return !ownTransaction_ && PQtransactionStatus(conn_.get()) == PQTRANS_INERROR;
}

int PgConnection::serverVersion() const {
    return PQserverVersion(conn_.get());
}

std::string PgConnection::databaseName() const {
    const char* name = PQdb(conn_.get());
    return name ? name : "";
}

PgPipeline::PgPipeline(const PgConnection& connection, std::vector<Query> queries)
    : connection_(connection), conn_(connection.raw()), queries_(std::move(queries)) {
    connection_.prepareToSend(queries_.empty() ? std::string("cannot send the catalog queries")
                                               : queries_[0].what);
    inTransactionBefore_ = connection_.inTransaction();
    if (PQenterPipelineMode(conn_) != 1) check(nullptr, conn_, "cannot send the catalog queries");
    open_ = true;
    for (const Query& q : queries_) {
        std::vector<const char*> values;
        std::vector<int> lengths;
        for (const PgParam& p : q.params) {
            values.push_back(p.text ? p.text->data() : nullptr);
            lengths.push_back(p.text ? static_cast<int>(p.text->size()) : 0);
        }
        if (PQsendQueryParams(conn_, q.sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                              lengths.data(), nullptr, 0) != 1 ||
            (syncsAfter(q) && PQpipelineSync(conn_) != 1)) {
            finish();
            fail(nullptr, q.what);
        }
    }
    if (PQpipelineSync(conn_) != 1) {
        finish();
        fail(nullptr, "cannot send the catalog queries");
    }
}

PgPipeline::~PgPipeline() {
    finish();
}

void PgPipeline::waitAlongside() const {
    if (!alongside_) return;
    while (PQisBusy(conn_)) {
        const int other = alongside_->socket();
        if (other < 0) return;
        pollfd fds[2] = {{PQsocket(conn_), POLLIN, 0},
                         {other, static_cast<short>(alongside_->wantsToWrite() ? POLLOUT : POLLIN), 0}};
        const int ready = ::poll(fds, 2, alongside_->waitMs());
        if (ready < 0 && errno != EINTR) return;
        // PQgetResult finds a broken connection and says so.
        if (fds[0].revents && PQconsumeInput(conn_) != 1) return;
        if (ready == 0 || fds[1].revents) alongside_->step(ready > 0);
    }
}

PgResultPtr PgPipeline::next() {
    if (read_ >= queries_.size()) throw failures::component("no more results in the pipeline");
    const Query& q = queries_[read_++];
    waitAlongside();
    PgResultPtr result(PQgetResult(conn_));
    // Each query's results end with a null result.
    if (result)
        while (PgResultPtr extra{PQgetResult(conn_)}) {
        }
    passSync(q);
    fail(result.get(), q.what);
    return result;
}

void PgPipeline::stream(const std::function<void(const PGresult*)>& onRow) {
    if (read_ >= queries_.size()) throw failures::component("no more results in the pipeline");
    const Query& q = queries_[read_++];
    PQsetSingleRowMode(conn_);
    PgResultPtr failed;
    std::exception_ptr callbackFailure;
    // Read to the query's end even after a failure, so the next query's results come next.
    for (;;) {
        waitAlongside();
        PgResultPtr result{PQgetResult(conn_)};
        if (!result) break;
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_SINGLE_TUPLE) {
            if (callbackFailure) continue;
            try {
                onRow(result.get());
            } catch (...) {
                callbackFailure = std::current_exception();
            }
        } else if (status != PGRES_TUPLES_OK && !failed) {
            failed = std::move(result);
        }
    }
    passSync(q);
    if (failed || PQstatus(conn_) == CONNECTION_BAD) fail(failed.get(), q.what);
    if (callbackFailure) std::rethrow_exception(callbackFailure);
}

bool PgPipeline::syncsAfter(const Query& query) const {
    return query.endsTransaction && &query != &queries_.back();
}

void PgPipeline::passSync(const Query& query) const {
    if (syncsAfter(query)) PgResultPtr sync(PQgetResult(conn_));
}

void PgPipeline::fail(const PGresult* result, const std::string& what) const {
    try {
        check(result, conn_, what);
    } catch (const PgServerFailure& failure) {
        connection_.throwIfLost(failure, what, inTransactionBefore_);
        throw;
    }
}

void PgPipeline::finish() noexcept {
    if (!open_) return;
    open_ = false;
    // Read the rest of the queries and the sync points, unless the connection is gone.
    while (read_ < queries_.size() && PQstatus(conn_) == CONNECTION_OK) {
        const Query& q = queries_[read_++];
        while (PgResultPtr rest{PQgetResult(conn_)}) {
        }
        passSync(q);
    }
    while (PQstatus(conn_) == CONNECTION_OK) {
        PgResultPtr rest(PQgetResult(conn_));
        if (!rest || PQresultStatus(rest.get()) == PGRES_PIPELINE_SYNC) break;
    }
    PQexitPipelineMode(conn_);
}

std::optional<std::string> field(const PGresult* result, int row, int column) {
    if (PQgetisnull(result, row, column)) return std::nullopt;
    return std::string(PQgetvalue(result, row, column),
                       static_cast<std::size_t>(PQgetlength(result, row, column)));
}

std::string text(const PGresult* result, int row, int column) {
    return std::string(PQgetvalue(result, row, column),
                       static_cast<std::size_t>(PQgetlength(result, row, column)));
}

}  // namespace dbclient::postgres
