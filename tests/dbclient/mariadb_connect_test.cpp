// Signing in to the real fixture server: URIs in their forms, the socket, options, refused
// passwords, no server.
#include <gtest/gtest.h>

#include "dbclient/database_name.h"
#include "dbclient/mariadb/mariadb_connect.h"
#include "failure/failure.h"
#include "tests/dbclient/server_test_support.h"
#include "tests/support/closed_port.h"
#include "tests/support/server_fixture.h"

using dbclient::Credentials;
using dbclient::mariadb::open;
using testsupport::mariadbFixture;

namespace {

std::string hostPort() {
    const auto& f = mariadbFixture();
    return f.host + ":" + std::to_string(f.port);
}

// Escapes only the slash and passes every other character through, so "/run/db.sock" becomes
// "%2Frun%2Fdb.sock". Left as it is, the first slash would end the host part of the URI and the
// rest would be read as the database name.
std::string percentEncoded(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '/') {
            out += "%2F";
        } else {
            out += c;
        }
    }
    return out;
}

// Who the server thinks we are, which database is current, and the connection's character set.
std::vector<std::string> sessionFacts(dbclient::DbDatabase& db) {
    const auto rs = db.OpenRecordSet(
        "select * from (select substring_index(current_user(), '@', 1) u, database() d, "
        "@@character_set_connection c) s",
        0);
    std::vector<std::string> facts;
    // database() is NULL when the session has no current database; it becomes the text "<null>" so
    // that the case tables can compare it as a plain string.
    for (const auto& v : rs->row(0)) facts.push_back(dbclient::isNull(v) ? "<null>" : dbclient::toText(v));
    return facts;
}

// Passes code through to open, so the caller can read what open stored there even though the call
// ended in an exception. If the connection succeeds, the test is marked failed and a Failure
// numbered 0 comes back, which the callers' check for 440 then rejects as well.
Failure openFailure(const std::string& name, const Credentials& credentials, int& code) {
    try {
        open(name, credentials, code);
    } catch (const Failure& failure) {
        return failure;
    }
    ADD_FAILURE() << "connected to " << name;
    return Failure(0, {});
}

}  // namespace

// A name needs the scheme with its "://" to count as a URI. "mariadb.db" and "mysql" only contain
// the same words, so they must go on being read as an SQLite path and a bare name.
TEST(MariaDbConnect, DatabaseNamesOfBothSchemesChooseThisBackend) {
    for (const char* name : {"mariadb://db1/sales", "mysql://db1:3307/sales?ssl_mode=required", "mysql:///x"})
        EXPECT_EQ(dbclient::classifyDatabaseName(name), dbclient::DatabaseKind::MariaDbUri) << name;
    // Other names keep their backends.
    EXPECT_EQ(dbclient::classifyDatabaseName("mariadb.db"), dbclient::DatabaseKind::SqlitePath);
    EXPECT_EQ(dbclient::classifyDatabaseName("mysql"), dbclient::DatabaseKind::SqliteBareName);
}

TEST(MariaDbConnect, RightPasswordConnectsInEveryForm) {
    const auto& f = mariadbFixture();
    // database is the text sessionFacts reports, so a URI without a path expects "<null>" and not
    // an empty string.
    struct Case {
        const char* label;
        std::string name;
        Credentials credentials;
        const char* database;
    };
    const Case cases[] = {
        {"mariadb:// URI", f.uri(), {f.user, f.password}, "kolva"},
        {"mysql:// URI", "mysql://" + hostPort() + "/kolva", {f.user, f.password}, "kolva"},
        // The connect string's user and password win over the URI's own.
        {"credentials override the URI's",
         "mariadb://nobody:wrong@" + hostPort() + "/kolva",
         {f.user, f.password},
         "kolva"},
        // Empty ones leave what the URI names.
        {"sign-in from the URI itself",
         "mariadb://" + f.user + ":" + f.password + "@" + hostPort() + "/kolva",
         {},
         "kolva"},
        {"no database chosen", "mariadb://" + hostPort(), {f.user, f.password}, "<null>"},
        {"socket option", "mariadb://localhost/kolva?socket=" + f.socket, {f.user, f.password}, "kolva"},
        {"socket path as the host",
         "mariadb://" + percentEncoded(f.socket) + "/kolva",
         {f.user, f.password},
         "kolva"},
        {"timeouts and TLS turned off",
         f.uri() + "?connect_timeout=5&read-timeout=30&write_timeout=30&ssl_mode=disabled",
         {f.user, f.password},
         "kolva"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts at a value that success never leaves behind, so the check for 0 shows that open
        // wrote to it.
        int code = -1;
        const auto db = open(c.name, c.credentials, code);
        // Stops the test here on a null database, since the lines below dereference it.
        ASSERT_TRUE(db);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(db->ServerErrorCode(), 0);
        // The server's own answer decides who signed in. In the case with "nobody:wrong" in the
        // URI, f.user here proves that the separate credentials were used. utf8mb4 is expected
        // whatever form the URI takes.
        EXPECT_EQ(sessionFacts(*db), (std::vector<std::string>{f.user, c.database, "utf8mb4"}));
    }
}

TEST(MariaDbConnect, TheSessionConnectsThroughTheFactory) {
    const auto& f = mariadbFixture();
    const auto session = dbclient::CreateObject("VexmarInProcServer.XVexSession");
    // Connect takes user and password as one string, split at the first "/": "kv_slash/a/b/c"
    // further down means user kv_slash with password a/b/c.
    const auto db = session->Connect(f.uri(), f.user + "/" + f.password, 0);
    ASSERT_TRUE(db);
    EXPECT_EQ(session->ServerErrorCode(), 0);
    EXPECT_EQ(sessionFacts(*db).at(0), f.user);
    // A password holding "/" keeps everything after the first one.
    servertest::OtherUser admin(servertest::Server::MariaDB, true);
    // IF NOT EXISTS keeps the statement from failing on an account left behind by an interrupted
    // run.
    admin.exec("CREATE USER IF NOT EXISTS 'kv_slash'@'127.0.0.1' IDENTIFIED BY 'a/b/c'");
    const auto slashed = session->Connect("mariadb://" + hostPort(), "kv_slash/a/b/c", 0);
    // Dropped before the expectation is checked. The server does not close the connections of a
    // dropped account, so the slashed session can still be queried afterwards.
    admin.exec("DROP USER 'kv_slash'@'127.0.0.1'");
    EXPECT_EQ(sessionFacts(*slashed).at(0), "kv_slash");
}

TEST(MariaDbConnect, RefusedSignInGives1017AndTheServerTextWithoutThePassword) {
    const auto& f = mariadbFixture();
    // Distinctive enough that the search for it in the failure text cannot match by chance.
    const std::string wrong = "Wr0ng-" + f.password.substr(0, 6) + "-secret";
    struct Case {
        const char* label;
        std::string name;
        Credentials credentials;
        const char* expected;
    };
    // The row with an empty password expects "using password: NO", which is how the server words
    // an attempt that sent none. It shows that an empty password is not replaced by another one on
    // the way.
    const Case cases[] = {
        {"wrong password", f.uri(), {f.user, wrong}, "Access denied for user 'kolva'"},
        {"unknown user", f.uri(), {"no_such_user", wrong}, "Access denied for user 'no_such_user'"},
        {"no password at all", f.uri(), {f.user, ""}, "using password: NO"},
        {"wrong password in the URI",
         "mariadb://kolva:" + wrong + "@" + hostPort() + "/kolva",
         {},
         "Access denied"},
        {"wrong password over the socket",
         "mariadb://localhost/kolva?socket=" + f.socket,
         {f.user, wrong},
         "Access denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int code = 0;
        const Failure failure = openFailure(c.name, c.credentials, code);
        // The number 440 is the same for a refused sign-in, a missing server and a malformed name;
        // only code tells the refusal apart.
        EXPECT_EQ(failure.number, 440);
        EXPECT_EQ(code, dbclient::kRefusedSignIn);
        EXPECT_NE(failure.message.find(c.expected), std::string::npos) << failure.message;
        EXPECT_EQ(failure.message.find(wrong), std::string::npos) << failure.message;
    }
    // The session reports the same code.
    const auto session = dbclient::CreateObject("VexmarInProcServer.XVexSession");
    EXPECT_THROW(session->Connect(f.uri(), f.user + "/" + wrong, 0), Failure);
    // The code stays readable on the session after Connect has thrown, and that is where a caller
    // without a database object has to look.
    EXPECT_EQ(session->ServerErrorCode(), dbclient::kRefusedSignIn);
}

TEST(MariaDbConnect, NoServerAndBadNamesFailWithAClearTextAndNo1017) {
    const auto& f = mariadbFixture();
    const int port = testsupport::closedLoopbackPort();
    int code = 0;
    const Failure refused =
        openFailure("mariadb://127.0.0.1:" + std::to_string(port) + "/kolva", {f.user, f.password}, code);
    EXPECT_EQ(refused.number, 440);
    EXPECT_NE(code, 0);
    // An unreachable server must not look like a refused password, or the user would be asked for
    // another password in vain.
    EXPECT_NE(code, dbclient::kRefusedSignIn);
    EXPECT_NE(refused.message.find("127.0.0.1:" + std::to_string(port)), std::string::npos)
        << refused.message;

    struct Case {
        std::string name;
        const char* expected;
    };
    // Each expected text names the part at fault. 99999 is above the highest port, 65535; "3x"
    // begins with a digit, so a parser that stopped at the first letter would accept port 3;
    // "[::1" lacks its closing bracket; "%zz" is not followed by two hex digits.
    const Case cases[] = {
        {f.uri() + "?colour=blue", "option this program does not know: colour"},
        {f.uri() + "?connect_timeout=soon", "connect_timeout"},
        {f.uri() + "?ssl_mode=sometimes", "ssl_mode"},
        {"mariadb://" + f.host + ":99999/kolva", "port"},
        {"mariadb://" + f.host + ":3x/kolva", "port"},
        {"mariadb://[::1/kolva", "IPv6"},
        {"mariadb://" + f.host + "/kolva%zz", "percent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each name, so that a code left by the case before cannot satisfy the check
        // for a nonzero one.
        code = 0;
        const Failure failure = openFailure(c.name, {f.user, f.password}, code);
        EXPECT_EQ(failure.number, 440);
        EXPECT_NE(failure.message.find(c.expected), std::string::npos) << failure.message;
        EXPECT_EQ(failure.message.find(f.password), std::string::npos) << failure.message;
        EXPECT_NE(code, 0);
    }
}

TEST(MariaDbConnect, TlsOptionsReachTheLibrary) {
    // The fixture's server has no certificate: demanding TLS must fail, not quietly go without.
    const auto& f = mariadbFixture();
    // The upper-case mode stands for values typed in either case.
    for (const char* mode : {"required", "verify_identity", "VERIFY_CA"}) {
        SCOPED_TRACE(mode);
        int code = 0;
        const Failure failure = openFailure(f.uri() + "?ssl_mode=" + mode, {f.user, f.password}, code);
        EXPECT_EQ(failure.number, 440);
        EXPECT_NE(code, dbclient::kRefusedSignIn);
        // The search is case-sensitive, so a text that merely names the option ssl_mode does not
        // satisfy it; the complaint has to be about SSL or TLS itself.
        EXPECT_TRUE(failure.message.find("SSL") != std::string::npos ||
                    failure.message.find("TLS") != std::string::npos)
            << failure.message;
    }
    // A CA file that does not exist is the library's complaint, with TLS demanded.
    int code = 0;
    const Failure missing =
        openFailure(f.uri() + "?ssl_mode=verify_ca&ssl_ca=/nonexistent/ca.pem", {f.user, f.password}, code);
    EXPECT_EQ(missing.number, 440);
}
