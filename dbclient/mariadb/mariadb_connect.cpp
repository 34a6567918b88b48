#include "dbclient/mariadb/mariadb_connect.h"

#include <charconv>
#include <functional>
#include <map>

#include "dbclient/mariadb/mariadb_connection.h"
#include "dbclient/mariadb/mariadb_database.h"
#include "dbclient/mariadb/mariadb_errors.h"
#include "dbclient/mariadb/mariadb_uri.h"

namespace dbclient::mariadb {

namespace {

constexpr unsigned int kDefaultConnectTimeout = 10;
// A server that stops answering is reported after this long; a longer query needs a larger one.
constexpr unsigned int kDefaultReadWriteTimeout = 30;
// Connector/C's CR_SSL_CONNECTION_ERROR.
constexpr unsigned int kTlsRequired = 2026;

unsigned int seconds(const std::string& key, const std::string& value) {
    unsigned int n = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || error != std::errc() || end != value.data() + value.size())
        throw failures::component("the option " + key + " of the database name takes a number of seconds");
    return n;
}

void setOption(MYSQL* conn, mysql_option option, const void* value, const std::string& key) {
    if (mysql_optionsv(conn, option, value) != 0)
        throw failures::component("the client library does not take the option " + key);
}

// TLS options go to the library as they are; ssl_mode chooses whether TLS is required and checked.
// Returns whether the connection must be encrypted.
bool applyOptions(MYSQL* conn, const std::map<std::string, std::string>& options) {
    bool requireTls = false;
    static const std::map<std::string, mysql_option> paths{
        {"ssl_ca", MYSQL_OPT_SSL_CA},           {"ssl_capath", MYSQL_OPT_SSL_CAPATH},
        {"ssl_cert", MYSQL_OPT_SSL_CERT},       {"ssl_key", MYSQL_OPT_SSL_KEY},
        {"ssl_cipher", MYSQL_OPT_SSL_CIPHER},   {"ssl_crl", MYSQL_OPT_SSL_CRL},
        {"ssl_crlpath", MYSQL_OPT_SSL_CRLPATH}, {"tls_version", MARIADB_OPT_TLS_VERSION},
    };
    static const std::map<std::string, mysql_option> timeouts{
        {"connect_timeout", MYSQL_OPT_CONNECT_TIMEOUT},
        {"read_timeout", MYSQL_OPT_READ_TIMEOUT},
        {"write_timeout", MYSQL_OPT_WRITE_TIMEOUT},
    };
    for (const auto& [key, value] : options) {
        if (const auto path = paths.find(key); path != paths.end()) {
            setOption(conn, path->second, value.c_str(), key);
        } else if (const auto timeout = timeouts.find(key); timeout != timeouts.end()) {
            const unsigned int n = seconds(key, value);
            setOption(conn, timeout->second, &n, key);
        } else if (key == "ssl_mode") {
            std::string mode;
            for (const char c : value) mode += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
            const my_bool yes = 1;
            if (mode == "required" || mode == "verify_ca" || mode == "verify_identity") {
                setOption(conn, MYSQL_OPT_SSL_ENFORCE, &yes, key);
                requireTls = true;
                if (mode != "required") setOption(conn, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &yes, key);
            } else if (mode != "disabled" && mode != "preferred") {
                throw failures::component(
                    "ssl_mode in the database name is one of disabled, preferred, required, "
                    "verify_ca or verify_identity");
            }
        } else {
            throw failures::component("the database name has an option this program does not know: " + key);
        }
    }
    return requireTls;
}

// A statement waiting for a lock sends nothing until the wait ends, so a lock held past the read
// timeout would look like a server gone. The session's lock waits end first, with the server's own
// message; a shorter wait set on the server is kept.
void boundLockWaits(MYSQL* conn, const std::string& server) {
    unsigned int readTimeout = 0;
    if (mysql_get_optionv(conn, MYSQL_OPT_READ_TIMEOUT, &readTimeout) != 0 || readTimeout == 0) return;
    const std::string wait = std::to_string(readTimeout > 2 ? readTimeout - 2 : 1);
    const std::string sql = "SET SESSION innodb_lock_wait_timeout = LEAST(@@innodb_lock_wait_timeout, " +
                            wait + "), lock_wait_timeout = LEAST(@@lock_wait_timeout, " + wait + ")";
    // A server without InnoDB knows no such variable, and has no row locks to wait for either.
    constexpr unsigned int kUnknownSystemVariable = 1193;
    if (mysql_real_query(conn, sql.data(), static_cast<unsigned long>(sql.size())) != 0 &&
        mysql_errno(conn) != kUnknownSystemVariable)
        throw ServerFailure("cannot prepare the session at " + server + ": " + mysql_error(conn),
                            mysql_errno(conn));
}

// Every host the name lists, as a message shows them.
std::string shownHosts(const ConnectTarget& target) {
    return target.moreHosts.empty() ? target.label() : target.hostList();
}

// The server a handle reached: with several hosts named, the one that answered first.
std::string reachedServer(MYSQL* conn, const ConnectTarget& target) {
    const char* host = nullptr;
    unsigned int port = 0;
    if (target.moreHosts.empty() || mariadb_get_infov(conn, MARIADB_CONNECTION_HOST, &host) != 0 || !host ||
        mariadb_get_infov(conn, MARIADB_CONNECTION_PORT, &port) != 0)
        return target.label();
    ConnectTarget reached;
    reached.host = host;
    reached.port = port;
    return reached.label();
}

// Signs in on the first of the name's hosts that answers. Throws Failure for an option the
// library refuses, ServerFailure with the library's number when no host lets us in.
std::pair<ConnPtr, std::string> signIn(const ConnectTarget& target, const std::string& user,
                                       const std::string& password) {
    ConnPtr conn(mysql_init(nullptr));
    if (!conn) throw failures::component("cannot connect to MariaDB: out of memory");
    const unsigned int timeout = kDefaultConnectTimeout;
    setOption(conn.get(), MYSQL_OPT_CONNECT_TIMEOUT, &timeout, "connect_timeout");
    const unsigned int readWrite = kDefaultReadWriteTimeout;
    setOption(conn.get(), MYSQL_OPT_READ_TIMEOUT, &readWrite, "read_timeout");
    setOption(conn.get(), MYSQL_OPT_WRITE_TIMEOUT, &readWrite, "write_timeout");
    setOption(conn.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4", "charset");
    // A server must not make the client send its files (LOAD DATA LOCAL INFILE).
    const my_bool no = 0;
    setOption(conn.get(), MYSQL_OPT_LOCAL_INFILE, &no, "local_infile");
    const bool requireTls = applyOptions(conn.get(), target.options);
    // What the login leaves unsaid comes from the user's option files, as for the mariadb client:
    // [client], [client-server], [client-mariadb] and our own [kestrivane]. What was typed (user,
    // password, host, port, socket) goes to the connect call below, which wins over the files.
    setOption(conn.get(), MYSQL_READ_DEFAULT_GROUP, "kestrivane", "option files");

    // With a socket, "localhost" makes the library use it; a list of hosts it tries in order.
    const std::string hosts = target.hostList();
    const char* host = !target.socket.empty() ? "localhost" : hosts.empty() ? nullptr : hosts.c_str();
    // Found rows, not changed rows: an UPDATE that writes a row's own values still counts it.
    if (!mysql_real_connect(conn.get(), host, user.empty() ? nullptr : user.c_str(),
                            password.empty() ? nullptr : password.c_str(),
                            target.database.empty() ? nullptr : target.database.c_str(), target.port,
                            target.socket.empty() ? nullptr : target.socket.c_str(), CLIENT_FOUND_ROWS))
        throw ServerFailure(
            "cannot connect to MariaDB at " + shownHosts(target) + ": " + mysql_error(conn.get()),
            mysql_errno(conn.get()));
    // The library lets an enforced TLS without certificate checks fall back to plain text; we do not.
    if (requireTls && !mysql_get_ssl_cipher(conn.get()))
        throw ServerFailure("cannot connect to MariaDB at " + shownHosts(target) +
                                ": TLS is required, but the server does not offer it",
                            kTlsRequired);
    std::string reached = reachedServer(conn.get(), target);
    boundLockWaits(conn.get(), reached);
    return {std::move(conn), std::move(reached)};
}

}  // namespace

std::shared_ptr<DbDatabase> open(const std::string& databaseName, const Credentials& credentials,
                                 int& serverErrorCode) {
    serverErrorCode = 0;
    ConnectTarget target;
    try {
        target = parseDatabaseUri(databaseName);
    } catch (const Failure&) {
        serverErrorCode = -1;
        throw;
    }
    const std::string user = !credentials.user.empty() ? credentials.user : target.user.value_or("");
    const std::string password =
        !credentials.password.empty() ? credentials.password : target.password.value_or("");
    const auto secretFree = [&](std::string text) {
        return redact(redact(std::move(text), password), target.password.value_or(""));
    };
    try {
        auto [conn, reached] = signIn(target, user, password);
        // The one reconnect signs in as this did, the hosts again in their order; the library
        // keeps the password for the life of a handle, and so does this.
        Reopen reopen = [target, user, password] {
            try {
                return signIn(target, user, password);
            } catch (const ServerFailure& f) {
                throw ServerFailure(redact(redact(f.message, password), target.password.value_or("")),
                                    f.errorNumber);
            }
        };
        return MariaDbDatabase::create(
            std::make_shared<Connection>(std::move(conn), reached, std::move(reopen)));
    } catch (const ServerFailure& f) {
        serverErrorCode = f.serverErrorCode();
        throw failures::component(secretFree(f.message));
    } catch (const Failure& f) {
        serverErrorCode = -1;
        throw failures::component(secretFree(f.message));
    }
}

}  // namespace dbclient::mariadb
