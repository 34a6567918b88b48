// TLS to the PostgreSQL test server, whose certificate (for 127.0.0.1 and localhost) a CA of the
// fixture signed: verify-full connects over TLS; a name the certificate does not carry or another
// CA is refused with libpq's reason, and naming a CA never ends in a plain connection.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "dbclient/db_session.h"
#include "failure/failure.h"
#include "tests/support/server_fixture.h"

namespace {

// An unset variable or a file that cannot be opened gives an empty map, not an error; the test's
// check of SSLROOTCERT then reports it.
std::map<std::string, std::string> fixtureEnv() {
    std::map<std::string, std::string> values;
    const char* path = std::getenv("KV_PG_ENV");
    std::ifstream in(path ? path : "");
    for (std::string line; std::getline(in, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

// Each case either connects and has the server confirm TLS, or must throw a Failure whose message
// contains the expected refusal text.
TEST(PgTls, VerifiedConnectionsUseTlsAndWrongNamesOrCasAreRefused) {
    const auto& f = testsupport::pgFixture();
    auto env = fixtureEnv();
    ASSERT_FALSE(env["SSLROOTCERT"].empty()) << "the fixture made no CA";
    const std::string port = std::to_string(f.port);
    const std::string ca = env["SSLROOTCERT"];
    const std::string wrongCa = env["WRONGCA"];
    struct Case {
        std::string name;
        std::string database;
        const char* refusal;  // null: connects over TLS
    };
    // With both host and hostaddr given, libpq connects to hostaddr and checks the certificate
    // against host. The .invalid name is thus never looked up, and that case can fail on the name
    // check instead of on DNS.
    const Case cases[] = {
        {"verify-full by address",
         "host=127.0.0.1 port=" + port + " dbname=kolva sslmode=verify-full sslrootcert=" + ca, nullptr},
        {"verify-full by name",
         "host=localhost port=" + port + " dbname=kolva sslmode=verify-full sslrootcert=" + ca, nullptr},
        {"URI form", "postgresql://127.0.0.1:" + port + "/kolva?sslmode=verify-full&sslrootcert=" + ca,
         nullptr},
        {"a CA named without sslmode", "host=127.0.0.1 port=" + port + " dbname=kolva sslrootcert=" + ca,
         nullptr},
        {"a name the certificate does not carry",
         "host=kolva-db.invalid hostaddr=127.0.0.1 port=" + port +
             " dbname=kolva sslmode=verify-full sslrootcert=" + ca,
         "does not match host name \"kolva-db.invalid\""},
        {"another CA",
         "host=127.0.0.1 port=" + port + " dbname=kolva sslmode=verify-full sslrootcert=" + wrongCa,
         "certificate verify failed"},
        // libpq's default, prefer, would fall back to a plain connection here.
        {"another CA without sslmode", "host=127.0.0.1 port=" + port + " dbname=kolva sslrootcert=" + wrongCa,
         "certificate verify failed"},
    };
    const auto session = dbclient::CreateObject("VexmarInProcServer.XVexSession");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const auto db = session->Connect(c.database, f.user + "/" + f.password, 0);
            // Reached only when Connect did not throw, so a case that expects a refusal fails
            // here.
            EXPECT_EQ(c.refusal, nullptr) << "connected";
            // Asks the server about this very connection instead of trusting the client's
            // settings. The cast to text makes the boolean "true" or "false", where PostgreSQL's
            // plain output would be "t" or "f".
            const auto rs = db->OpenRecordSet(
                "select ssl::text, version from pg_stat_ssl where pid = pg_backend_pid()", 0);
            EXPECT_EQ(dbclient::toText(rs->row(0).at(0)), "true");
            // rfind from position 0 is a prefix test: "TLSv1.2" and "TLSv1.3" both give 0, while a
            // null or other text does not.
            EXPECT_EQ(dbclient::toText(rs->row(0).at(1)).rfind("TLSv1.", 0), 0u);
        } catch (const Failure& failure) {
            // Must be an ASSERT: the find() below would otherwise get a null pointer. It ends the
            // whole test, so later cases do not run.
            ASSERT_NE(c.refusal, nullptr) << failure.message;
            EXPECT_EQ(failure.number, failures::kComponent);
            EXPECT_NE(failure.message.find(c.refusal), std::string::npos) << failure.message;
            // A certificate refusal comes before the server judges any password, so it must not be
            // reported as a refused sign-in.
            EXPECT_NE(session->ServerErrorCode(), dbclient::kRefusedSignIn);
            // The password was handed to Connect and must not show up in the message.
            EXPECT_EQ(failure.message.find(f.password), std::string::npos);
        }
    }
}

}  // namespace
