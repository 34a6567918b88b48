#include "dbclient/postgres/pg_connect.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "dbclient/postgres/pg_connect_steps.h"
#include "dbclient/postgres/pg_connection.h"
#include "dbclient/postgres/pg_database.h"
#include "dbclient/postgres/pg_errors.h"

namespace dbclient::postgres {

namespace {

using Clock = std::chrono::steady_clock;

// A root certificate named without an sslmode would leave libpq at "prefer", which on a failed
// verification quietly connects without TLS. Naming the CA asks for the server to be checked
// against it, so that is what happens: verify-full, unless an sslmode is given.
bool wantsVerifiedTls(const std::string& conninfo) {
    PgConninfoPtr options(PQconninfoParse(conninfo.c_str(), nullptr));
    bool rootCert = false;
    bool mode = false;
    for (const PQconninfoOption* o = options.get(); o && o->keyword; ++o) {
        const std::string_view keyword(o->keyword);
        if (keyword == "sslrootcert" && o->val && *o->val) rootCert = true;
        if (keyword == "sslmode" && o->val && *o->val) mode = true;
    }
    const char* fromEnvironment = std::getenv("PGSSLMODE");
    return rootCert && !mode && !(fromEnvironment && *fromEnvironment);
}

}  // namespace

int connectTimeout(PGconn* conn) {
    PgConninfoPtr options(PQconninfo(conn));
    for (const PQconninfoOption* o = options.get(); o && o->keyword; ++o)
        if (std::string_view(o->keyword) == "connect_timeout" && o->val)
            return std::max(0, std::atoi(o->val));
    return 0;
}

// Drives a started connection to its end. Polling ourselves, rather than PQconnectdbParams, lets the
// verbose error form carry the SQLSTATE of a refused sign-in out of the start-up exchange.
bool finishConnect(PGconn* conn, const std::function<bool()>& stop, bool* timedOut) {
    if (timedOut) *timedOut = false;
    const auto outOfTime = [timedOut] {
        if (timedOut) *timedOut = true;
        return false;
    };
    const int timeout = connectTimeout(conn);
    const auto deadline = Clock::now() + std::chrono::seconds(timeout);
    // With a reason to stop, it is looked at this often while the server is silent.
    constexpr int kStopCheckMs = 100;
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    for (;;) {
        if (status == PGRES_POLLING_OK) return true;
        if (status == PGRES_POLLING_FAILED) return false;
        if (stop && stop()) return false;
        pollfd fd{PQsocket(conn), static_cast<short>(status == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (fd.fd < 0) return false;
        int waitMs = -1;
        if (timeout > 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) return outOfTime();
            waitMs = static_cast<int>(left.count());
        }
        if (stop && (waitMs < 0 || waitMs > kStopCheckMs)) waitMs = kStopCheckMs;
        const int ready = ::poll(&fd, 1, waitMs);
        if (ready == 0 && !stop) return outOfTime();
        if (ready < 0 && errno != EINTR) return false;
        if (ready > 0) status = PQconnectPoll(conn);
    }
}

PgConnPtr startBeside(PGconn* live) {
    // The server in use, by the address reached, so the session is on the same one even when the
    // sign-in named several; the rest (user, password, TLS, timeouts) as libpq holds them.
    const std::string host = PQhost(live) ? PQhost(live) : "";
    const std::string address = PQhostaddr(live) ? PQhostaddr(live) : "";
    const std::string port = PQport(live) ? PQport(live) : "";
    PgConninfoPtr options(PQconninfo(live));
    if (!options) return nullptr;
    std::vector<const char*> keys, values;
    for (const PQconninfoOption* o = options.get(); o && o->keyword; ++o) {
        const std::string_view keyword(o->keyword);
        if (!o->val || !*o->val || keyword == "host" || keyword == "hostaddr" || keyword == "port" ||
            keyword == "target_session_attrs" || keyword == "load_balance_hosts")
            continue;
        keys.push_back(o->keyword);
        values.push_back(o->val);
    }
    for (const auto& [keyword, value] :
         {std::pair{"host", &host}, std::pair{"hostaddr", &address}, std::pair{"port", &port}})
        if (!value->empty()) {
            keys.push_back(keyword);
            values.push_back(value->c_str());
        }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    PgConnPtr conn(PQconnectStartParams(keys.data(), values.data(), 0));
    if (!conn || PQstatus(conn.get()) == CONNECTION_BAD) return nullptr;
    return conn;
}

std::shared_ptr<DbDatabase> open(const std::string& conninfo, const Credentials& credentials,
                                 int& serverErrorCode) {
    serverErrorCode = 0;
    // Keywords before "dbname" are defaults the conninfo may override; those after it win. A
    // link that dies silently is reported within 30 s: 10 s idle, then 3 probes 5 s apart, and
    // data unacknowledged for 20 s.
    std::vector<const char*> keys{
        "connect_timeout",  "keepalives",       "keepalives_idle",  "keepalives_interval",
        "keepalives_count", "tcp_user_timeout", "application_name", "dbname"};
    std::vector<const char*> values{"10", "1", "10", "5", "3", "20000", "kestrivane", conninfo.c_str()};
    if (wantsVerifiedTls(conninfo)) {
        keys.insert(keys.end() - 1, "sslmode");
        values.insert(values.end() - 1, "verify-full");
    }
    if (!credentials.user.empty()) {
        keys.push_back("user");
        values.push_back(credentials.user.c_str());
    }
    if (!credentials.password.empty()) {
        keys.push_back("password");
        values.push_back(credentials.password.c_str());
    }
    keys.push_back("client_encoding");
    values.push_back("UTF8");
    keys.push_back(nullptr);
    values.push_back(nullptr);

    const auto started = Clock::now();
    PgConnPtr conn(PQconnectStartParams(keys.data(), values.data(), 1));
    if (!conn) {
        serverErrorCode = packSqlstate("08001");
        throw failures::component("cannot connect to PostgreSQL: out of memory");
    }
    bool connected = false;
    bool timedOut = false;
    if (PQstatus(conn.get()) != CONNECTION_BAD) {
        PQsetErrorVerbosity(conn.get(), PQERRORS_VERBOSE);
        connected = finishConnect(conn.get(), {}, &timedOut) && PQstatus(conn.get()) == CONNECTION_OK;
    }
    if (!connected) {
        std::string text;
        const std::string sqlstate = splitVerboseMessage(PQerrorMessage(conn.get()), text);
        // libpq has begun its text for the host it was trying ("... port N failed:"); the reason
        // is ours to give.
        if (timedOut) text += text.empty() ? "" : text.ends_with(':') ? " " : "; ";
        if (timedOut || text.empty()) text += "timeout expired";
        if (PQconnectionNeedsPassword(conn.get()) || classify(sqlstate) == PgErrorKind::RefusedSignIn)
            serverErrorCode = kRefusedSignIn;
        else
            serverErrorCode = sqlstate.empty() ? packSqlstate("08001") : postgres::serverErrorCode(sqlstate);
        throw failures::component(redact(std::move(text), credentials.password));
    }
    PQsetErrorVerbosity(conn.get(), PQERRORS_DEFAULT);
    auto connection = std::make_shared<PgConnection>(std::move(conn));
    connection->setSignInTime(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started));
    return PgDatabase::create(std::move(connection));
}

}  // namespace dbclient::postgres
