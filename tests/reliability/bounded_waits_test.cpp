// A link that dies silently is found by the socket itself: keepalives and a user timeout on the
// PostgreSQL connection's socket, by default and as the connection text sets them.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include "dbclient/postgres/pg_connect.h"
#include "dbclient/postgres/pg_connection.h"
#include "dbclient/postgres/pg_database.h"
#include "tests/support/server_fixture.h"

namespace {

// The order of the fields matters: limitsOf and the expected values fill them by position. The
// user timeout is in milliseconds, idle and interval in seconds.
struct SocketLimits {
    int keepAlive = -1;
    int idle = -1;
    int interval = -1;
    int count = -1;
    int userTimeoutMs = -1;
    bool operator==(const SocketLimits&) const = default;
};

// Lets a failed comparison print named values.
std::ostream& operator<<(std::ostream& out, const SocketLimits& l) {
    return out << "keepalive " << l.keepAlive << " idle " << l.idle << " interval " << l.interval << " count "
               << l.count << " user timeout " << l.userTimeoutMs;
}

// Gives -2 when the call fails, which matches no expected value, so an unreadable option fails the
// test.
int option(int fd, int level, int name) {
    int value = -1;
    socklen_t length = sizeof value;
    return ::getsockopt(fd, level, name, &value, &length) == 0 ? value : -2;
}

// Opens a new connection with `query` appended to the fixture's URI and asks the kernel what its
// socket really has. `database` stays in scope until the options are read, which keeps the
// descriptor open.
SocketLimits limitsOf(const std::string& query) {
    const auto& f = testsupport::pgFixture();
    int code = 0;
    const auto database = std::dynamic_pointer_cast<dbclient::postgres::PgDatabase>(
        dbclient::postgres::open(f.uri() + query, {f.user, f.password}, code));
    const int fd = PQsocket(database->connection()->raw());
    return {option(fd, SOL_SOCKET, SO_KEEPALIVE), option(fd, IPPROTO_TCP, TCP_KEEPIDLE),
            option(fd, IPPROTO_TCP, TCP_KEEPINTVL), option(fd, IPPROTO_TCP, TCP_KEEPCNT),
            option(fd, IPPROTO_TCP, TCP_USER_TIMEOUT)};
}

TEST(BoundedWaits, APostgresSocketReportsADeadLinkWithinThirtySecondsUnlessTheTextSaysOtherwise) {
    // By default an idle dead link is found after about 10 + 3 * 5 = 25 seconds, and
    // unacknowledged data gives up after 20. The last case sets only two values: interval and
    // count keep their defaults, and an explicit 0 must reach the socket, not be replaced by
    // 20000.
    const struct {
        std::string query;
        SocketLimits expected;
    } cases[] = {
        {"", {1, 10, 5, 3, 20000}},
        {"?keepalives_idle=60&keepalives_interval=7&keepalives_count=9&tcp_user_timeout=90000",
         {1, 60, 7, 9, 90000}},
        {"?keepalives_idle=30&tcp_user_timeout=0", {1, 30, 5, 3, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(limitsOf(c.query), c.expected) << c.query;
}

}  // namespace
