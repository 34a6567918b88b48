// When a schema's catalog takes a second PostgreSQL session: only when its columns take longer than
// a sign-in, judged by the user's own sign-in and by the link's quickest round trip.
#include <gtest/gtest.h>

#include "dbclient/postgres/pg_second_session.h"

namespace {

using dbclient::postgres::secondSessionPays;
using std::chrono::microseconds;
using std::chrono::milliseconds;

struct Case {
    const char* label;
    long relations;
    std::optional<microseconds> signIn;
    std::optional<microseconds> turn;
    bool pays;
};

TEST(SecondSession, PaysOnlyWhereTheColumnsTakeLongerThanASignIn) {
    const Case cases[] = {
        // 300 tables with keys and 15 views, and 10,000 with 500, against sign-ins as measured.
        {"small schema, loopback", 615, milliseconds(10), microseconds(400), false},
        {"large schema, loopback", 20500, milliseconds(10), microseconds(400), true},
        {"large schema, 5 ms each way", 20500, milliseconds(75), milliseconds(10), true},
        {"large schema, 20 ms each way", 20500, milliseconds(255), milliseconds(40), false},
        {"small schema, 5 ms each way", 615, milliseconds(75), milliseconds(10), false},
        // A sign-in slowed by what a process does once is judged by the link's round trips.
        {"slow first sign-in, fast link", 6000, milliseconds(120), microseconds(400), true},
        {"no statement yet", 6000, milliseconds(10), std::nullopt, true},
        {"sign-in untimed, slow link", 20500, std::nullopt, milliseconds(40), false},
        {"nothing known of the link", 40000, std::nullopt, std::nullopt, false},
        {"empty schema", 0, milliseconds(1), microseconds(10), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(secondSessionPays(c.relations, c.signIn, c.turn), c.pays) << c.label;
}

}  // namespace
