// Passwords kept out of messages, whatever the password.
#include <gtest/gtest.h>

#include <string>

#include "dbclient/mariadb/mariadb_errors.h"
#include "dbclient/postgres/pg_errors.h"

namespace {

TEST(Redact, HidesEveryPassword) {
    struct Case {
        const char* secret;
        const char* message;
        const char* expected;
    };
    // The mask is eight of a character the secret lacks, so masking cannot spell the secret again:
    // with asterisks, a*yy would become a********y, which still holds *y. Matches are taken from
    // the left without overlap, so of five asterisks four are masked and the last stays.
    const Case cases[] = {
        {"", "password authentication failed", "password authentication failed"},
        {"q", "user q: bad q", "user ********: bad ********"},
        {"*", "pw * and **", "pw ######## and ################"},
        {"****", "pw ***** end", "pw ########* end"},
        {"pass", "password pass refused", "********word ******** refused"},
        {"s3cret", "s3cret, s3cret", "********, ********"},
        {"*#~", "x*#~y", "x!!!!!!!!y"},
        {"~*#", "a~*#~*#b", "a!!!!!!!!!!!!!!!!b"},
        {"*y", "a*yy", "a########y"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.secret);
        // Both backends' sign-in failures go through it.
        EXPECT_EQ(dbclient::postgres::redact(c.message, c.secret), c.expected);
        EXPECT_EQ(dbclient::mariadb::redact(c.message, c.secret), c.expected);
    }
}

// From ! to ~ the secret holds all 94 printable ASCII characters but the space, which leaves no
// mask character, so the match is replaced by nothing and the spaces on both sides of it remain.
TEST(Redact, ASecretOfEveryPrintableCharacterIsRemoved) {
    std::string secret;
    for (char c = '!'; c <= '~'; ++c) secret += c;
    EXPECT_EQ(dbclient::redact("before " + secret + " after", secret), "before  after");
}

}  // namespace
