// The login dialog's Database box takes libpq's list of hosts, in the URI and the keyword form.
#include "tests/cluster/cluster_login.h"

namespace {

using clustertest::ClusterLogin;

TEST_F(ClusterLogin, PostgreSqlHostListsInBothForms) {
    const auto& c = clustertest::pgReplicas();
    EXPECT_EQ(signIn(c, "postgresql://" + c.hostList({1, 2, 3}) + "/kolva?target_session_attrs=standby",
                     "select inet_server_port()"),
              c.ports[1]);
    EXPECT_EQ(signIn(c,
                     "host=127.0.0.1,127.0.0.1 port=" + std::to_string(c.ports[2]) + "," +
                         std::to_string(c.ports[0]) + " dbname=kolva target_session_attrs=read-write",
                     "select inet_server_port()"),
              c.ports[0]);
}

}  // namespace
