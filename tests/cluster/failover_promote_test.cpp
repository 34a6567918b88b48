// The primary stopped and a standby promoted while the program is signed in through a multi-host
// connection: outside a transaction the next operation reaches the new primary; inside one the
// user is told the transaction was lost, nothing of it is replayed, and which server is in use now.
// An Update pressed in the window while no primary answers writes nothing; pressed again once one
// does, it reaches that one and writes the typed edit.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include "dbclient/value.h"
#include "failure/failure.h"
#include "tests/cluster/cluster_fixture.h"
#include "tests/support/signed_in_window.h"

namespace {

using clustertest::edit;
using clustertest::rowWithKey;
using clustertest::scalar;

constexpr int kSal = 5;  // emp: empno, ename, job, mgr, hiredate, sal, ...
constexpr int kLoc = 2;  // dept: deptno, dname, loc

const clustertest::Cluster& c() {
    return clustertest::pgReplicas();
}

TEST(FailoverPromote, TheNextOperationReachesTheNewPrimaryAndAnOpenTransactionIsLost) {
    const std::string name =
        "postgresql://" + c().hostList({1, 2, 3}) + "/kolva?target_session_attrs=read-write";
    const auto outside = c().connect(name);
    const auto inside = c().connect(name);
    // Signed in to the standby itself, through the promotion.
    const auto promoted = c().connect("postgresql://" + c().hostList({2}) + "/kolva");
    const auto promotedDept = promoted->OpenRecordSet("select * from dept", 0);
    // The edit is made now, so its Update is the first the server hears of this session after.
    promotedDept->setCurrentRecord(rowWithKey(*promotedDept, 10));
    promotedDept->setField(kLoc, std::string("BOSTON"));
    const auto dept = outside->OpenRecordSet("select * from dept", 0);
    const auto emp = inside->OpenRecordSet("select * from emp", 0);
    inside->BeginTrans();
    edit(*emp, 7499, kSal, "4321.00");
    // The program's own window, an edit typed and not yet written.
    testsupport::SignedInWindow window;
    window.signIn(name, "public", c().user + "/" + c().password);
    ASSERT_TRUE(window.openTable("dept   (Table)"));
    const QStringList keys = window.column(0);
    ASSERT_TRUE(keys.contains(QStringLiteral("20")));
    ASSERT_TRUE(
        window.edit(static_cast<int>(keys.indexOf(QStringLiteral("20"))), kLoc, QStringLiteral("DENVER")));

    const auto stopped = std::chrono::steady_clock::now();
    c().run("halt", 1);
    // No primary answers: every host named is down or a standby.
    window.press(window.window->CMD_upd);
    ASSERT_EQ(window.dialogs->messages().size(), 1u);
    EXPECT_NE(window.dialogs->messages().front().find("nothing was written"), std::string::npos)
        << window.dialogs->messages().front();
    window.dialogs->clear();
    c().run("promote", 2);
    dept->Refresh();
    const auto failover =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - stopped);
    std::cout << "failover: primary stopped -> first successful operation on the new primary: "
              << failover.count() << " ms" << std::endl;
    ::testing::Test::RecordProperty("failover_ms", static_cast<int>(failover.count()));

    EXPECT_EQ(scalar(*outside, "select inet_server_port()"), std::to_string(c().ports[1]));
    EXPECT_EQ(scalar(*outside, "select pg_is_in_recovery()"), "False");
    // The new primary takes writes through the same record set.
    edit(*dept, 30, kLoc, "ATLANTA");
    EXPECT_EQ(scalar(*outside, "select loc from dept where deptno = 30"), "ATLANTA");

    // Once promoted the server takes writes on the sessions it already had.
    promotedDept->Update();
    EXPECT_EQ(scalar(*outside, "select loc from dept where deptno = 10"), "BOSTON");

    try {
        emp->Refresh();
        FAIL() << "the lost transaction went on";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.number, 440);
        EXPECT_NE(failure.message.find("the open transaction"), std::string::npos) << failure.message;
        EXPECT_NE(failure.message.find("now to 127.0.0.1:" + std::to_string(c().ports[1])), std::string::npos)
            << failure.message;
    }
    // Writes wait for the user to end the lost transaction; Rollback ends it.
    EXPECT_THROW(edit(*emp, 7499, kSal, "4321.00"), Failure);
    inside->Rollback();
    EXPECT_EQ(scalar(*inside, "select sal from emp where empno = 7499"), "1600.00");
    EXPECT_EQ(scalar(*inside, "select inet_server_port()"), std::to_string(c().ports[1]));
    EXPECT_THROW(inside->CommitTrans(), Failure);

    // The window's Update, pressed again, signs in again as the first sign-in did, and the new
    // primary takes the typed edit.
    window.press(window.window->CMD_upd);
    EXPECT_TRUE(window.dialogs->messages().empty()) << window.dialogs->messages().front();
    EXPECT_EQ(scalar(*outside, "select loc from dept where deptno = 20"), "DENVER");
    EXPECT_EQ(scalar(*Module1::CurrentDatabase, "select inet_server_port()"), std::to_string(c().ports[1]));
}

}  // namespace
