// Signing in to the real fixture server: URIs and keyword strings, refused passwords, no server.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "dbclient/postgres/pg_connect.h"
#include "dbclient/postgres/pg_errors.h"
#include "failure/failure.h"
#include "tests/dbclient/server_test_support.h"
#include "tests/support/closed_port.h"
#include "tests/support/server_fixture.h"

using dbclient::Credentials;
using dbclient::postgres::open;
using testsupport::pgFixture;

namespace {

// User and password are left out, so a case passes them as credentials or adds them through extra.
// The text of extra is appended straight after the database name and so must begin with a space.
std::string keywords(const std::string& extra = {}) {
    const auto& f = pgFixture();
    return "host=" + f.host + " port=" + std::to_string(f.port) + " dbname=" + f.dbname + extra;
}

// Who the server thinks we are, and in which encoding it talks to us.
std::pair<std::string, std::string> sessionFacts(dbclient::DbDatabase& db) {
    // Both answers come from the server, so they show the role and encoding the session really
    // has, not the ones that were asked for.
    const auto rs = db.OpenRecordSet(
        "select * from (select current_user::text, current_setting('client_encoding')) s", 0);
    const auto& row = rs->row(0);
    return {dbclient::toText(row.at(0)), dbclient::toText(row.at(1))};
}

}  // namespace

// Every form of conninfo must lead to the same session: error code 0, the fixture's role and UTF8.
// Had the URI's nobody:wrong or the conninfo's LATIN1 won, sign-in or the comparison of the
// session facts would fail.
TEST(PgConnect, RightPasswordConnectsInEveryForm) {
    const auto& f = pgFixture();
    struct Case {
        const char* label;
        std::string conninfo;
        Credentials credentials;
    };
    const Case cases[] = {
        {"URI", f.uri(), {f.user, f.password}},
        {"postgres:// URI",
         "postgres://" + f.host + ":" + std::to_string(f.port) + "/" + f.dbname,
         {f.user, f.password}},
        {"keyword string", keywords(), {f.user, f.password}},
        // The connect string's user and password win over the conninfo's own.
        {"credentials override the URI's user",
         "postgresql://nobody:wrong@" + f.host + ":" + std::to_string(f.port) + "/" + f.dbname,
         {f.user, f.password}},
        // Empty ones leave libpq what the conninfo names.
        {"sign-in from the keyword string itself",
         keywords(" user=" + f.user + " password=" + f.password),
         {}},
        // Our client_encoding comes after the conninfo, so text always arrives as UTF-8.
        {"client_encoding of the conninfo is overridden",
         keywords(" client_encoding=LATIN1"),
         {f.user, f.password}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts at -1 so that the 0 expected below can only have been written by open.
        int code = -1;
        const auto db = open(c.conninfo, c.credentials, code);
        // An ASSERT ends the whole test here, because the lines after it dereference db.
        ASSERT_TRUE(db);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(db->ServerErrorCode(), 0);
        EXPECT_EQ(sessionFacts(*db), std::make_pair(f.user, std::string("UTF8")));
    }
}

// Each refusal must arrive as Failure 440 with the sign-in code in the out parameter, and with a
// text that explains it without repeating the password that was tried.
TEST(PgConnect, RefusedSignInGives1017AndTheServerTextWithoutThePassword) {
    const auto& f = pgFixture();
    // A password of abcdefgh gives Wr0ng-abcdef-secret: distinctive enough that finding it in a
    // message can only mean the message repeated it.
    const std::string wrong = "Wr0ng-" + f.password.substr(0, 6) + "-secret";
    struct Case {
        const char* label;
        std::string conninfo;
        Credentials credentials;
        const char* expected;  // part of the explanation
    };
    // An unknown role is expected to read like a wrong password, as PostgreSQL does not tell the
    // client which it was. The last case is refused by libpq itself, before any password is sent,
    // and still has to count as a refused sign-in although its text carries no SQLSTATE.
    const Case cases[] = {
        {"wrong password, URI",
         f.uri(),
         {f.user, wrong},
         "password authentication failed for user \"kolva\""},
        {"wrong password, keywords", keywords(), {f.user, wrong}, "password authentication failed"},
        {"unknown role", keywords(), {"no_such_role", wrong}, "password authentication failed"},
        // No password anywhere (the fixture's password file holds only the superuser's).
        {"no password at all", keywords(), {f.user, ""}, "no password supplied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts at 0, the value for success, so open has to set the refusal code before it
        // throws.
        int code = 0;
        try {
            open(c.conninfo, c.credentials, code);
            // ADD_FAILURE records the failure and goes on to the next case, where FAIL would leave
            // the test.
            ADD_FAILURE() << "connected with a refused sign-in";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number, 440);
            EXPECT_EQ(code, dbclient::kRefusedSignIn);
            EXPECT_NE(failure.message.find(c.expected), std::string::npos) << failure.message;
            EXPECT_EQ(failure.message.find(wrong), std::string::npos) << failure.message;
            // The SQLSTATE and source location of the verbose form are ours, not the user's.
            EXPECT_EQ(failure.message.find("28P01"), std::string::npos) << failure.message;
            EXPECT_EQ(failure.message.find("LOCATION"), std::string::npos) << failure.message;
        }
    }
}

TEST(PgConnect, ServerNotRunningFailsWithTheConnectionFailure) {
    // Nothing listens on this port, so the loopback interface refuses the connection at once and
    // no timeout is waited for.
    const int port = testsupport::closedLoopbackPort();
    int code = 0;
    try {
        open("postgresql://127.0.0.1:" + std::to_string(port) + "/kolva", {"kolva", "s3cret-pass"}, code);
        FAIL() << "connected to a closed port";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number, 440);
        EXPECT_NE(failure.message.find("127.0.0.1"), std::string::npos) << failure.message;
        EXPECT_NE(failure.message.find(std::to_string(port)), std::string::npos) << failure.message;
        EXPECT_NE(failure.message.find("refused"), std::string::npos) << failure.message;
        EXPECT_EQ(failure.message.find("s3cret-pass"), std::string::npos);
        // The code must differ both from success and from a refused sign-in, so that a caller can
        // tell an absent server from a wrong password.
        EXPECT_NE(code, 0);
        EXPECT_NE(code, dbclient::kRefusedSignIn);
    }
}

// The three cases fail at different stages: libpq cannot parse the port, libpq does not know the
// keyword, and the server, after accepting the password, has no such database. None of them may be
// reported as a refused sign-in.
TEST(PgConnect, MalformedConninfoAndUnknownDatabaseAreClearFailures) {
    const auto& f = pgFixture();
    struct Case {
        std::string conninfo;
        const char* expected;
    };
    const Case cases[] = {
        {"postgresql://127.0.0.1:notaport/kolva", "invalid"},
        {"host=127.0.0.1 nonsense_keyword=1", "nonsense_keyword"},
        {"postgresql://" + f.host + ":" + std::to_string(f.port) + "/no_such_db", "no_such_db"},
    };
    for (const Case& c : cases) {
        // The conninfo can label the case because the password is passed separately and is not
        // part of it.
        SCOPED_TRACE(c.conninfo);
        int code = 0;
        try {
            open(c.conninfo, {f.user, f.password}, code);
            ADD_FAILURE() << "connected";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number, 440);
            EXPECT_NE(failure.message.find(c.expected), std::string::npos) << failure.message;
            EXPECT_NE(code, 0);
            EXPECT_NE(code, dbclient::kRefusedSignIn);
            EXPECT_EQ(failure.message.find(f.password), std::string::npos);
        }
    }
}

// The split returns the SQLSTATE and writes the rest to text. From "FATAL:  28P01: password..." it
// takes "28P01: ", and it drops the LOCATION line and the final newline. A message without a code
// gives an empty state and keeps its inner line break and tab.
TEST(PgErrors, VerboseMessagesGiveTheirSqlstateAndAPlainText) {
    struct Case {
        const char* message;
        const char* sqlstate;
        const char* text;
    };
    const Case cases[] = {
        {"connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  28P01: password authentication "
         "failed "
         "for user \"kolva\"\nLOCATION:  auth_failed, auth.c:326\n",
         "28P01",
         "connection to server at \"127.0.0.1\", port 5432 failed: FATAL:  password authentication failed "
         "for user "
         "\"kolva\""},
        {"FATAL:  3D000: database \"x\" does not exist\n", "3D000", "FATAL:  database \"x\" does not exist"},
        {"connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n\tIs the server "
         "running?\n",
         "",
         "connection to server at \"127.0.0.1\", port 1 failed: Connection refused\n\tIs the server "
         "running?"},
        {"fe_sendauth: no password supplied\n", "", "fe_sendauth: no password supplied"},
    };
    for (const Case& c : cases) {
        std::string text;
        // This call also fills text, so it has to come before the comparison below.
        EXPECT_EQ(dbclient::postgres::splitVerboseMessage(c.message, text), c.sqlstate) << c.message;
        EXPECT_EQ(text, c.text);
    }
}

// Both SQLSTATEs of a failed authorization become 1017. Other states, the empty one included, must
// give neither 1017 nor 0, which would read as success.
TEST(PgErrors, ServerCodesKeepSignInRefusalsApartFromEverythingElse) {
    using dbclient::postgres::serverErrorCode;
    EXPECT_EQ(serverErrorCode("28P01"), 1017);
    EXPECT_EQ(serverErrorCode("28000"), 1017);
    const char* others[] = {"42704", "42P01", "23505", "40001", "08006", ""};
    for (const char* state : others) {
        SCOPED_TRACE(state);
        EXPECT_NE(serverErrorCode(state), 0);
        EXPECT_NE(serverErrorCode(state), 1017);
    }
    // A missing object and a missing table must also stay distinguishable from each other.
    EXPECT_NE(serverErrorCode("42704"), serverErrorCode("42P01"));
}

TEST(PgConnect, SessionsChooseThePostgresBackendAndReportRefusals) {
    const auto& f = pgFixture();
    const auto session = dbclient::CreateObject("VexmarInProcServer.XVexSession");
    // Here the sign-in is one string, user and password joined by a slash, unlike the Credentials
    // that open takes.
    const auto db = session->Connect(keywords(), f.user + "/" + f.password, 0);
    EXPECT_EQ(session->ServerErrorCode(), 0);
    EXPECT_EQ(db->GetMetadata("emp")->TypeCode(), dbclient::type_code::kTable);
    try {
        session->Connect(f.uri(), f.user + "/not-the-password", 0);
        FAIL() << "connected with a wrong password";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number, 440);
        // A failed Connect returns no database to ask, so the code is read from the session, where
        // it replaces the 0 of the successful call above.
        EXPECT_EQ(session->ServerErrorCode(), dbclient::kRefusedSignIn);
        EXPECT_EQ(failure.message.find("not-the-password"), std::string::npos);
    }
}

TEST(PgConnect, AConnectionEndedByTheServerIsMadeAgainForTheNextStep) {
    const auto db = servertest::openKolva(servertest::Server::PostgreSQL);
    // The process id of the server backend behind db; a different id means that a new connection
    // was made.
    const auto backend = [&] {
        const auto rs = db->OpenRecordSet("select * from (select pg_backend_pid()) p", 0);
        return dbclient::toText(rs->row(0).at(0));
    };
    const servertest::OtherUser superuser(servertest::Server::PostgreSQL, true);
    // Three ways to use the connection first after its loss: a catalog read, the start of a
    // transaction and the opening of a record set. The transaction is rolled back so that the next
    // round begins outside one.
    const std::function<void()> steps[] = {
        [&] { EXPECT_EQ(db->GetMetadata("emp")->TypeCode(), dbclient::type_code::kTable); },
        [&] {
            db->BeginTrans();
            db->Rollback();
        },
        [&] { EXPECT_EQ(db->OpenRecordSet("select * from emp", 0)->fields().size(), 9u); },
    };
    for (const auto& step : steps) {
        // Each round ends the connection that the previous step made, so the id is read anew.
        const std::string pid = backend();
        superuser.exec("SELECT pg_terminate_backend(" + pid + ")");
        // The session is gone once the server no longer lists it.
        while (superuser.scalar("SELECT count(*) FROM pg_stat_activity WHERE pid = " + pid) != "0")
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        try {
            // The step must be the first use of db after the loss. Calling backend() before it
            // would reconnect by itself, and the step would prove nothing.
            step();
        } catch (const Failure& failure) {
            ADD_FAILURE() << "no new connection after the old one ended: " << failure.message;
        }
        EXPECT_NE(backend(), pid);
    }
}
