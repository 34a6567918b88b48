// Signing in to a cluster through the login dialog, as the user does.
#pragma once

#include <gtest/gtest.h>

#include "state/shared_state.h"
#include "tests/cluster/cluster_fixture.h"
#include "tests/login/login_harness.h"

namespace clustertest {

class ClusterLogin : public logintest::LoginTest {
  protected:
    // Signs in through the dialog; the port the server says it listens on, or 0.
    int signIn(const clustertest::Cluster& c, const std::string& databaseName, const std::string& portQuery) {
        frmLogin_2 dialog;
        open(dialog);
        fill(dialog, QString::fromStdString(databaseName), QString::fromStdString(c.user),
             QString::fromStdString(c.password));
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        EXPECT_TRUE(boxes->messages().empty()) << boxes->messages().front();
        EXPECT_TRUE(dialog.LoginAccepted);
        if (!Module1::CurrentDatabase) return 0;
        return std::stoi(clustertest::scalar(*Module1::CurrentDatabase, portQuery));
    }
};

}  // namespace clustertest
