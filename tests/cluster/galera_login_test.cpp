// The login dialog's Database box takes a Galera cluster's list of nodes.
#include "tests/cluster/cluster_login.h"

namespace {

using clustertest::ClusterLogin;

TEST_F(ClusterLogin, GaleraNodeList) {
    const auto& c = clustertest::galera();
    EXPECT_EQ(signIn(c, "mariadb://" + c.hostList({2, 3, 1}) + "/kolva", "select @@port"), c.ports[1]);
}

}  // namespace
