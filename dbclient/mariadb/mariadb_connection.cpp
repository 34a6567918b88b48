/*
 * Runs SQL on one MariaDB session and decides, when that session dies, whether a statement may be
 * sent again. Statements go as lambdas through retried(), which first revives a session marked
 * dead_ and repeats a lambda once if nothing was sent and no transaction was open. Each lambda
 * prepares its own handle, since a handle does not survive its session. The failure's sent flag
 * and the transaction state, both taken from the failed attempt, steer that choice. cancel() stays
 * outside this path: it opens a second session to stop the statement running on the first.
 */
#include "dbclient/mariadb/mariadb_connection.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "dbclient/lost_connection.h"
#include "dbclient/mariadb/mariadb_errors.h"
#include "dbclient/mariadb/mariadb_values.h"

namespace dbclient::mariadb {

// Stores id and server as one pair under the mutex, so cancel() cannot combine the id of one
// session with the server of another. It has to run again after a reconnect, because the new
// session has a new id.
void Connection::noteSession() const {
    const std::lock_guard lock(sessionMutex_);
    threadId_ = mysql_thread_id(conn_.get());
    server_ = label_;
}

// The session itself is busy waiting for its reply, so the kill travels over a second sign-in on a
// detached thread. That thread works on copies and never touches this object, which may be gone
// before it ends. Without reopen_ just the flag is set.
void Connection::cancel() const {
    cancelRequested_ = true;
    if (!reopen_) return;
    unsigned long id = 0;
    std::string server;
    {
        // Held for the copy alone; signing in can take seconds.
        const std::lock_guard lock(sessionMutex_);
        id = threadId_;
        server = server_;
    }
    std::thread([reopen = reopen_, id, server] {
        try {
            auto [conn, reached] = reopen();
            // Another node of a cluster numbers its sessions on its own: a kill there would hit
            // someone else's statement.
            if (reached != server) return;
            // KILL QUERY ends the running statement and leaves its session connected, unlike a
            // plain KILL.
            const std::string kill = "KILL QUERY " + std::to_string(id);
            mysql_real_query(conn.get(), kill.data(), kill.size());
        } catch (const Failure&) {
            // A server that takes no new session cannot be asked; the user's wait ends anyway.
        }
    }).detach();
}

// Reads the flag without clearing it, so later calls keep throwing until it is reset.
void Connection::throwIfCancelled(const std::string& what) const {
    if (cancelRequested_) throw failures::component(what + ": cancelled by the user");
}

namespace {

// The sent flag tells retried() whether the server may have acted on the statement. It defaults to
// true, the cautious answer; callers pass false for steps before execution.
ServerFailure stmtFailure(MYSQL_STMT* stmt, const std::string& what, bool sent = true) {
    ServerFailure f = failure(what, mysql_stmt_errno(stmt), mysql_stmt_error(stmt));
    f.sent = sent;
    return f;
}

// The memory one bound parameter points at while the statement runs.
struct ParamSlot {
    long long integer = 0;
    double real = 0;
    signed char truth = 0;
    // The library reads the length through a pointer at execute time, so it needs a home that
    // lives as long as the buffer.
    unsigned long length = 0;
};

// Points the bind at the slot or straight into the value; texts and bytes are not copied. Both
// must therefore stay alive and in place until the statement has executed.
void bindParam(const Value& value, MYSQL_BIND& bind, ParamSlot& slot) {
    // Zeroed fields mean no null indicator and a signed integer; leftover bytes would be taken as
    // pointers.
    std::memset(&bind, 0, sizeof bind);
    if (std::holds_alternative<Null>(value)) {
        bind.buffer_type = MYSQL_TYPE_NULL;
    } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
        slot.integer = *i;
        bind.buffer_type = MYSQL_TYPE_LONGLONG;
        bind.buffer = &slot.integer;
    } else if (const auto* d = std::get_if<double>(&value)) {
        slot.real = *d;
        bind.buffer_type = MYSQL_TYPE_DOUBLE;
        bind.buffer = &slot.real;
    } else if (const auto* b = std::get_if<bool>(&value)) {
        slot.truth = *b ? 1 : 0;
        bind.buffer_type = MYSQL_TYPE_TINY;
        bind.buffer = &slot.truth;
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        slot.length = static_cast<unsigned long>(s->size());
        bind.buffer_type = MYSQL_TYPE_STRING;
        bind.buffer = const_cast<char*>(s->data());
        bind.buffer_length = slot.length;
        bind.length = &slot.length;
    } else {
        // The last alternative left: a new type added to Value without its own branch would make
        // this get throw.
        const auto& bytes = std::get<Blob>(value).bytes;
        slot.length = static_cast<unsigned long>(bytes.size());
        bind.buffer_type = MYSQL_TYPE_BLOB;
        bind.buffer = const_cast<unsigned char*>(bytes.data());
        bind.buffer_length = slot.length;
        bind.length = &slot.length;
    }
}

// Long texts and bytes go ahead of the statement in pieces: a write that names both the new and
// the original value of a long cell would otherwise not fit into one packet for the server.
void sendLongValues(MYSQL_STMT* stmt, const std::vector<Value>& params, const std::string& what) {
    // Pieces are 1 MiB: a value of 2.5 MiB goes as 1, 1 and 0.5 MiB.
    constexpr std::size_t kPiece = 1 << 20;
    for (std::size_t i = 0; i < params.size(); ++i) {
        const char* data = nullptr;
        std::size_t size = 0;
        if (const auto* s = std::get_if<std::string>(&params[i])) {
            data = s->data();
            size = s->size();
        } else if (const auto* b = std::get_if<Blob>(&params[i])) {
            data = reinterpret_cast<const char*>(b->bytes.data());
            size = b->bytes.size();
        }
        // Numbers and nulls keep size 0 and stop here, as do shorter texts, which travel with the
        // execute from their bound buffers.
        if (size < kPiece) continue;
        for (std::size_t at = 0; at < size; at += kPiece) {
            const auto piece = static_cast<unsigned long>(std::min(kPiece, size - at));
            if (mysql_stmt_send_long_data(stmt, static_cast<unsigned int>(i), data + at, piece) != 0)
                throw stmtFailure(stmt, what);
        }
    }
}

}  // namespace

// Expects a handle that is already connected, since it asks for the cipher and the session id.
// tls_ keeps whether this first session was encrypted, the standard a library reconnect is held
// to.
Connection::Connection(ConnPtr conn, std::string label, Reopen reopen)
    : conn_(std::move(conn)),
      label_(std::move(label)),
      reopen_(std::move(reopen)),
      tls_(mysql_get_ssl_cipher(conn_.get()) != nullptr) {
    noteSession();
}

// Returns whether a usable session exists again. It leaves dead_ alone, so a caller clears that
// itself after a true result.
bool Connection::reconnect() const {
    if (reopen_) return signInAgain();
    // The old session's transaction is gone with it; the library refuses to reconnect while it
    // believes one is open.
    conn_->server_status &= ~SERVER_STATUS_IN_TRANS;
    // The library refuses mariadb_reconnect while this option is off.
    my_bool on = 1;
    mysql_optionsv(conn_.get(), MYSQL_OPT_RECONNECT, &on);
    const bool made = mariadb_reconnect(conn_.get()) == 0;
    // Counted even when the attempt failed, because the old session is gone either way.
    ++sessions_;
    // Only here: a library that reconnects on its own could send a write twice.
    my_bool off = 0;
    mysql_optionsv(conn_.get(), MYSQL_OPT_RECONNECT, &off);
    noteSession();
    // A connection made over TLS is never made again in plain text.
    return made && (!tls_ || mysql_get_ssl_cipher(conn_.get()) != nullptr);
}

// Builds the failure for the caller to throw. With what "cannot save" and the message "cannot
// save: gone away", the text is "cannot save: the connection to the server was lost (gone away)".
ServerFailure Connection::lost(const ServerFailure& failure, const std::string& what, bool transactionWasOpen,
                               const std::string& after) const {
    std::string reason = failure.message;
    // The message already begins with what; without this cut it would appear twice.
    if (reason.starts_with(what + ": ")) reason.erase(0, what.size() + 2);
    if (reason.empty() || reason == what) reason = "no reason given";
    std::string text =
        what + ": " + (transactionWasOpen ? kTransactionLost : kConnectionLost) + " (" + reason + ")" + after;
    // The transaction is gone whatever happens now, so connecting again replays nothing; it lets the
    // message say which server (of several named) the next commands reach.
    if (transactionWasOpen && reconnect()) {
        dead_ = false;
        text += "; connected again, now to " + label_;
    }
    ServerFailure out(std::move(text), failure.errorNumber);
    out.sent = failure.sent;
    return out;
}

// The callable may run twice, so it must create everything it needs afresh and leave nothing
// behind from a failed attempt.
template <typename Statement>
auto Connection::retried(const std::string& what, Statement&& statement) const -> decltype(statement()) {
    if (dead_) {
        if (!reconnect())
            throw failure(what + ": " + kConnectionLost + " and could not be made again",
                          mysql_errno(conn_.get()), mysql_error(conn_.get()));
        dead_ = false;
    }
    // Both are read before the statement runs, as a loss changes the tracker. The first picks the
    // wording for the user's own transaction; the second also counts one known just from the
    // server's status bit.
    const bool transactionWasOpen = transaction_.state() == TransactionState::Open;
    const bool inTransactionBefore = transactionWasOpen || inTransaction();
    try {
        return statement();
    } catch (const ServerFailure& f) {
        // Other errors are the server's answer over a working session, so they pass through
        // unchanged.
        if (f.kind != ErrorKind::ConnectionLost) throw;
        dead_ = true;
        transaction_.connectionLost();
        // A sent statement may have taken effect, and repeating it could write twice. Inside a
        // transaction even an unsent one must not be repeated: the earlier work was rolled back,
        // and this statement would run alone. A prepare that fails outside a transaction goes on
        // to the retry.
        if (f.sent || inTransactionBefore) throw lost(f, what, transactionWasOpen);
        if (!reconnect())
            throw lost(f, what, false,
                       std::string(" and could not be made again: ") + mysql_error(conn_.get()));
        dead_ = false;
    }
    try {
        // The second and last attempt. If it is lost too, dead_ stays set and the next call starts
        // by reconnecting.
        return statement();
    } catch (const ServerFailure& f) {
        if (f.kind != ErrorKind::ConnectionLost) throw;
        dead_ = true;
        throw lost(f, what, false);
    }
}

Rows Connection::run(const std::string& sql, const std::vector<Value>& params,
                     const std::string& what) const {
    return retried(what, [&] { return runOnce(sql, params, what); });
}

// Reads the whole result into memory. A statement without a result set fills in affected and
// leaves columns and rows empty.
Rows Connection::runOnce(const std::string& sql, const std::vector<Value>& params,
                         const std::string& what) const {
    StmtPtr stmt(mysql_stmt_init(conn_.get()));
    if (!stmt) throw failure(what, mysql_errno(conn_.get()), "out of memory");
    // A statement that is only being prepared has done nothing yet.
    if (mysql_stmt_prepare(stmt.get(), sql.data(), static_cast<unsigned long>(sql.size())) != 0)
        throw stmtFailure(stmt.get(), what, false);
    // mysql_stmt_bind_param takes no count and trusts the array to be long enough, so a mismatch
    // has to stop here.
    if (mysql_stmt_param_count(stmt.get()) != params.size())
        throw failures::component(what + ": the statement takes " +
                                  std::to_string(mysql_stmt_param_count(stmt.get())) + " values, not " +
                                  std::to_string(params.size()));
    // Sized in full before binding: growing slots later would move them and leave the binds
    // pointing at freed memory.
    std::vector<MYSQL_BIND> binds(params.size());
    std::vector<ParamSlot> slots(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) bindParam(params[i], binds[i], slots[i]);
    if (!binds.empty() && mysql_stmt_bind_param(stmt.get(), binds.data()) != 0)
        throw stmtFailure(stmt.get(), what);
    // Belongs between bind and execute, since the pieces attach to parameters already bound.
    sendLongValues(stmt.get(), params, what);
    if (mysql_stmt_execute(stmt.get()) != 0) throw stmtFailure(stmt.get(), what);

    Rows out;
    const ResultPtr meta(mysql_stmt_result_metadata(stmt.get()));
    // No metadata means the statement yields no rows, as with an UPDATE.
    if (!meta) {
        out.affected = mysql_stmt_affected_rows(stmt.get());
        return out;
    }
    RowReader reader(stmt.get(), meta.get());
    out.columns = reader.columns();
    while (auto row = reader.next(what)) out.rows.push_back(std::move(*row));
    return out;
}

namespace {

// "... near 'x' at line 3": the server names a line of the statement; the editor wants its first byte.
std::int64_t lineStart(const std::string& message, const std::string& sql) {
    const std::string mark = " at line ";
    // The last match counts, because the quoted piece of the statement may contain the same words.
    const auto at = message.rfind(mark);
    if (at == std::string::npos) return -1;
    // Text without digits gives 0 and so ends as -1, position unknown.
    long line = std::atol(message.c_str() + at + mark.size());
    if (line <= 0) return -1;
    std::size_t offset = 0;
    while (--line > 0) {
        const auto newline = sql.find('\n', offset);
        if (newline == std::string::npos) return -1;
        offset = newline + 1;
    }
    return static_cast<std::int64_t>(offset);
}

}  // namespace

// A refusal by the server becomes a StatementFailure carrying the byte offset of the line it
// names, or -1.
StatementOutcome Connection::runOwnStatement(const std::string& sql, const std::string& what) const {
    try {
        return retried(what, [&] {
            StmtPtr stmt(mysql_stmt_init(conn_.get()));
            if (!stmt) throw failure(what, mysql_errno(conn_.get()), "out of memory");
            if (mysql_stmt_prepare(stmt.get(), sql.data(), static_cast<unsigned long>(sql.size())) != 0)
                throw stmtFailure(stmt.get(), what, false);
            // Known after the prepare: a statement that returns rows is reported as such and not
            // executed here.
            if (mysql_stmt_field_count(stmt.get()) > 0) return StatementOutcome{true, -1};
            if (mysql_stmt_execute(stmt.get()) != 0) throw stmtFailure(stmt.get(), what);
            // The library reports a missing count as the largest unsigned value, which is passed
            // on as -1.
            const my_ulonglong affected = mysql_stmt_affected_rows(stmt.get());
            return StatementOutcome{
                false, affected == static_cast<my_ulonglong>(-1) ? -1 : static_cast<std::int64_t>(affected)};
        });
    } catch (const ServerFailure& refused) {
        // A lost connection says nothing about the text of the statement, so it keeps its own
        // type.
        if (refused.kind == ErrorKind::ConnectionLost) throw;
        throw StatementFailure(refused.message, lineStart(refused.message, sql));
    }
}

// Prepares without executing, so the statement has no effect; one without a result set gives an
// empty list.
std::vector<ResultColumn> Connection::describe(const std::string& sql, const std::string& what) const {
    return retried(what, [&] {
        StmtPtr stmt(mysql_stmt_init(conn_.get()));
        if (!stmt) throw failure(what, mysql_errno(conn_.get()), "out of memory");
        if (mysql_stmt_prepare(stmt.get(), sql.data(), static_cast<unsigned long>(sql.size())) != 0)
            throw stmtFailure(stmt.get(), what, false);
        std::vector<ResultColumn> columns;
        const ResultPtr meta(mysql_stmt_result_metadata(stmt.get()));
        if (!meta) return columns;
        const MYSQL_FIELD* fields = mysql_fetch_fields(meta.get());
        for (unsigned int i = 0; i < mysql_num_fields(meta.get()); ++i)
            columns.push_back({std::string(fields[i].name, fields[i].name_length), typeName(fields[i])});
        return columns;
    });
}

// The rows stay on the server, and the returned handle fetches them through this session. The
// retry covers opening alone: a cursor cannot continue on a new session.
StmtPtr Connection::openCursor(const std::string& sql, const std::string& what) const {
    return retried(what, [&] {
        StmtPtr stmt(mysql_stmt_init(conn_.get()));
        if (!stmt) throw failure(what, mysql_errno(conn_.get()), "out of memory");
        if (mysql_stmt_prepare(stmt.get(), sql.data(), static_cast<unsigned long>(sql.size())) != 0)
            throw stmtFailure(stmt.get(), what, false);
        const unsigned long type = CURSOR_TYPE_READ_ONLY;
        // Rows per fetch: 450 rows arrive as 200, 200 and 50.
        const unsigned long prefetch = 200;
        if (mysql_stmt_attr_set(stmt.get(), STMT_ATTR_CURSOR_TYPE, &type) != 0 ||
            mysql_stmt_attr_set(stmt.get(), STMT_ATTR_PREFETCH_ROWS, &prefetch) != 0)
            throw stmtFailure(stmt.get(), what, false);
        if (mysql_stmt_execute(stmt.get()) != 0) throw stmtFailure(stmt.get(), what);
        return stmt;
    });
}

// Sends the text as it is, without parameters, so values must already be part of it.
void Connection::command(const std::string& sql, const std::string& what) const {
    retried(what, [&] {
        // Outside a transaction only START TRANSACTION comes here, which may be sent again.
        if (mysql_real_query(conn_.get(), sql.data(), static_cast<unsigned long>(sql.size())) != 0) {
            ServerFailure f = failure(what, mysql_errno(conn_.get()), mysql_error(conn_.get()));
            // A COMMIT whose reply is lost may have been carried out, so inside a transaction the
            // command counts as sent and is not repeated.
            f.sent = inTransaction();
            throw f;
        }
        // Statements like these send no rows; a result would be a mistake of ours, but must be read.
        if (MYSQL_RES* result = mysql_store_result(conn_.get())) mysql_free_result(result);
    });
}

// Reads the status kept in the handle from an earlier reply, without asking the server; an
// unreadable status counts as no transaction.
bool Connection::inTransaction() const {
    unsigned int status = 0;
    if (mariadb_get_infov(conn_.get(), MARIADB_CONNECTION_SERVER_STATUS, &status) != 0) return false;
    return (status & SERVER_STATUS_IN_TRANS) != 0;
}

bool Connection::holdsTransaction() const {
    // The server's status comes with every success reply; this one asks for nothing else.
    static constexpr char kNothing[] = "DO 0";
    // Goes around retried(), since a reconnect would answer for a different session. When the
    // server cannot be asked, the answer is true. The length leaves out the terminating zero.
    if (dead_ || mysql_real_query(conn_.get(), kNothing, sizeof kNothing - 1) != 0) return true;
    if (MYSQL_RES* result = mysql_store_result(conn_.get())) mysql_free_result(result);
    return inTransaction();
}

std::string Connection::currentDatabase() const {
    const Rows rows = run("SELECT DATABASE()", {}, "cannot read the current database");
    // DATABASE() is NULL while no database is selected; that becomes an empty string.
    if (rows.rows.empty() || isNull(rows.rows[0][0])) return {};
    return toText(rows.rows[0][0]);
}

std::string Connection::serverVersion() const {
    // Taken from the connection's handshake, so it costs no query.
    const char* version = mysql_get_server_info(conn_.get());
    return version ? version : "";
}

int Connection::lowerCaseTableNames() const {
    // Negative means not asked yet. The variable is fixed while a server runs, so one answer is
    // kept; a failed query stores nothing and the next call asks again.
    if (lowerCaseTableNames_ < 0) {
        const Rows rows = run("SELECT @@lower_case_table_names", {}, "cannot read the server's name rules");
        const auto* value = rows.rows.empty() ? nullptr : std::get_if<std::int64_t>(&rows.rows[0][0]);
        lowerCaseTableNames_ = value ? static_cast<int>(*value) : 0;
    }
    return lowerCaseTableNames_;
}

// Doubles each backtick so that a name cannot end its own quoting: a`b becomes `a``b`. Takes one
// name at a time, as a dot would become part of it.
std::string quoteIdentifier(const std::string& name) {
    std::string out = "`";
    for (const char c : name) {
        if (c == '`') out += '`';
        out += c;
    }
    return out + '`';
}

}  // namespace dbclient::mariadb
