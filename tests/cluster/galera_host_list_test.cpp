// The list of hosts in a MariaDB database name, read without a server.
#include <gtest/gtest.h>

#include "dbclient/mariadb/mariadb_uri.h"
#include "failure/failure.h"

namespace {

using dbclient::mariadb::parseDatabaseUri;

TEST(GaleraHostList, IsReadInOrderForTheClientLibrary) {
    const struct {
        const char* name;
        const char* hostList;  // as Connector/C takes it
        const char* label;     // the first host, as shown
        // Hosts after the first, so three nodes give 2.
        std::size_t more;
    } cases[] = {
        {"mariadb://10.0.0.1:3307/kolva", "10.0.0.1", "10.0.0.1:3307", 0},
        {"mariadb://127.0.0.1:4001,127.0.0.1:4002,127.0.0.1:4003/kolva",
         "127.0.0.1:4001,127.0.0.1:4002,127.0.0.1:4003", "127.0.0.1:4001", 2},
        {"mariadb://db1,db2:3310/kolva", "db1:3306,db2:3310", "db1:3306", 1},
        {"mariadb://kolva:s%2Cecret@[::1]:4001,db2/kolva", "[::1]:4001,db2:3306", "[::1]:4001", 1},
        {"mysql://db%2D1:4001,db2:4002?connect_timeout=3", "db-1:4001,db2:4002", "db-1:4001", 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const auto target = parseDatabaseUri(k.name);
        EXPECT_EQ(target.hostList(), k.hostList);
        EXPECT_EQ(target.label(), k.label);
        EXPECT_EQ(target.moreHosts.size(), k.more);
    }
    // The escaped comma belongs to the password and must not split the host list: s%2Cecret comes
    // out as s,ecret, with both hosts still found.
    const auto signedIn = parseDatabaseUri("mariadb://kolva:s%2Cecret@[::1]:4001,db2/kolva");
    EXPECT_EQ(signedIn.user, "kolva");
    EXPECT_EQ(signedIn.password, "s,ecret");
    EXPECT_EQ(signedIn.database, "kolva");
}

// An empty entry, a socket path among hosts, a port above 65535 and an unclosed bracket must each
// fail with number 440.
TEST(GaleraHostList, AFaultyListIsRefusedSayingWhy) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"mariadb://db1:4001,,db2:4002/kolva", "each host of a list"},
        {"mariadb://db1:4001,/kolva", "each host of a list"},
        {"mariadb://%2Frun%2Fmysqld.sock,db2/kolva", "each host of a list"},
        {"mariadb://db1:4001,db2:99999/kolva", "not a number from 1 to 65535"},
        {"mariadb://db1,[::1/kolva", "lacks its \"]\""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        try {
            parseDatabaseUri(k.name);
            // Reached only when the parser accepts the name; without it such a row would pass
            // unchecked.
            ADD_FAILURE() << "taken";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.number, 440);
            EXPECT_NE(failure.message.find(k.expected), std::string::npos) << failure.message;
        }
    }
}

}  // namespace
