// The connect string is trimmed as a whole, so spaces beside the "/" survive.
#include <gtest/gtest.h>

#include <string>

#include "login/connect_string.h"

namespace {

struct Case {
    const char* user;
    const char* password;
    const char* expected;
};

class ConnectString : public ::testing::TestWithParam<Case> {};

// Joining comes before trimming: " kolva " and " secret " make " kolva / secret ", which loses
// only its first and last space.
TEST_P(ConnectString, IsUserSlashPasswordWithoutOuterSpaces) {
    const Case& c = GetParam();
    EXPECT_EQ(login::buildConnectString(c.user, c.password), c.expected)
        << "user \"" << c.user << "\", password \"" << c.password << "\"";
}

// A blank user name puts the "/" first, so the spaces that lead the password are no longer outer
// ones: "" with "  secret  " gives "/  secret". Two blank fields still leave the "/" itself.
INSTANTIATE_TEST_SUITE_P(
    Trimming, ConnectString,
    ::testing::Values(Case{"kolva", "secret", "kolva/secret"}, Case{"  kolva", "secret", "kolva/secret"},
                      Case{"kolva", "secret   ", "kolva/secret"}, Case{"  kolva", "secret  ", "kolva/secret"},
                      Case{"kolva  ", "secret", "kolva  /secret"},
                      Case{"kolva", "  secret", "kolva/  secret"},
                      Case{" kolva ", " secret ", "kolva / secret"}, Case{"", "", "/"},
                      Case{"   ", "   ", "/"}, Case{"", "  secret  ", "/  secret"},
                      Case{"  kolva  ", "", "kolva  /"}, Case{"ko lva", "sec ret", "ko lva/sec ret"},
                      // Only spaces are trimmed, not other white space.
                      Case{"\tkolva", "secret\t", "\tkolva/secret\t"}, Case{"kolva", "a/b", "kolva/a/b"}));

}  // namespace
