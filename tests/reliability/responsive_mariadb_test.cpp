// The window while a MariaDB write waits for a row lock another session holds: Cancel stops the
// statement on the server (KILL QUERY over a session of its own), nothing is written, and the
// write goes through once the lock is gone.
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include "tests/dbclient/server_test_support.h"
#include "tests/support/server_fixture.h"
#include "tests/support/signed_in_window.h"
#include "threaded_calls.h"
#include "wait_watch.h"

namespace {

using reliability::ThreadedCalls;
using reliability::WaitWatch;
using testsupport::SignedInWindow;

TEST(ResponsiveMariaDb, AWriteWaitingForARowLockIsStoppedOnTheServerAndRetried) {
    servertest::Scratch scratch(servertest::Server::MariaDB, "kv_responsive");
    scratch.other().exec(
        "CREATE TABLE kv_responsive.t (id integer PRIMARY KEY, name varchar(20)) ENGINE=InnoDB;"
        "INSERT INTO kv_responsive.t VALUES (1, 'one'), (2, 'two'), (3, 'three')");
    const auto stored = [&] {
        return scratch.other().scalar("SELECT group_concat(name ORDER BY id) FROM kv_responsive.t");
    };
    servertest::OtherUser holder{servertest::Server::MariaDB};
    ThreadedCalls threaded;
    SignedInWindow app;
    const auto& f = testsupport::mariadbFixture();
    app.signIn(f.uri("kv_responsive"), "kv_responsive", f.user + "/" + f.password);
    ASSERT_TRUE(app.openTable("t   (Table)"));
    ASSERT_EQ(app.column(1), QStringList({"one", "two", "three"}));
    app.dialogs->clear();

    holder.exec("START TRANSACTION; SELECT * FROM kv_responsive.t WHERE id = 2 FOR UPDATE");
    ASSERT_TRUE(app.edit(1, 1, QStringLiteral("deux")));
    QElapsedTimer clock;
    clock.start();
    {
        WaitWatch watch(WaitWatch::Press::CancelButton);
        app.press(app.window->CMD_upd);
        EXPECT_TRUE(watch.pressed());
        EXPECT_EQ(watch.texts(), QStringList({"Writing a row of kv_responsive.t"}));
        EXPECT_GT(watch.ticks(), 20);
    }
    // The server's lock wait lasts nearly the read timeout of 30 s; the user's wait ended at Cancel.
    EXPECT_LT(clock.elapsed(), 10000);
    EXPECT_EQ(app.dialogs->messages(), std::vector<std::string>({"cancelled by the user"}));
    // Stopped on the server, not only in the window: nobody waits for the lock any more.
    const servertest::OtherUser superuser(servertest::Server::MariaDB, true);
    const auto waitingForLocks = [&] {
        return superuser.scalar(
            "SELECT count(*) FROM information_schema.innodb_trx WHERE trx_state = 'LOCK WAIT'");
    };
    for (int i = 0; i < 100 && waitingForLocks() != "0"; ++i) QTest::qWait(20);
    EXPECT_EQ(waitingForLocks(), "0");
    holder.exec("ROLLBACK");
    EXPECT_EQ(stored(), "one,two,three");

    app.dialogs->clear();
    app.press(app.window->CMD_upd);
    EXPECT_TRUE(app.dialogs->messages().empty()) << app.dialogs->messages().front();
    EXPECT_EQ(stored(), "one,deux,three");
    EXPECT_EQ(app.column(1), QStringList({"one", "deux", "three"}));
}

// A row lock held for longer than the connection's read timeout is a wait, not a lost server: the
// progress window shows while it lasts, and the server's own lock-wait message ends it, once.
TEST(ResponsiveMariaDb, ALockHeldPastTheReadTimeoutEndsInTheServersLockWaitMessage) {
    servertest::Scratch scratch(servertest::Server::MariaDB, "kv_responsive");
    scratch.other().exec(
        "CREATE TABLE kv_responsive.t (id integer PRIMARY KEY, name varchar(20)) ENGINE=InnoDB;"
        "INSERT INTO kv_responsive.t VALUES (1, 'one'), (2, 'two'), (3, 'three')");
    const auto stored = [&] {
        return scratch.other().scalar("SELECT group_concat(name ORDER BY id) FROM kv_responsive.t");
    };
    servertest::OtherUser holder{servertest::Server::MariaDB};
    ThreadedCalls threaded;
    SignedInWindow app;
    const auto& f = testsupport::mariadbFixture();
    app.signIn(f.uri("kv_responsive") + "?read_timeout=6", "kv_responsive", f.user + "/" + f.password);
    ASSERT_TRUE(app.openTable("t   (Table)"));
    app.dialogs->clear();

    holder.exec("START TRANSACTION; SELECT * FROM kv_responsive.t WHERE id = 2 FOR UPDATE");
    ASSERT_TRUE(app.edit(1, 1, QStringLiteral("deux")));
    {
        WaitWatch watch;
        app.press(app.window->CMD_upd);
        EXPECT_EQ(watch.texts(), QStringList({"Writing a row of kv_responsive.t"}));
    }
    // Whatever comes after the failure (the grid reading its rows again) adds no box of its own.
    for (int i = 0; i < 20; ++i) QTest::qWait(50);
    ASSERT_EQ(app.dialogs->messages().size(), 1u);
    const std::string message = app.dialogs->messages().front();
    EXPECT_NE(message.find("Lock wait timeout exceeded"), std::string::npos) << message;
    EXPECT_EQ(message.find("the connection to the server was lost"), std::string::npos) << message;
    EXPECT_EQ(stored(), "one,two,three");

    holder.exec("ROLLBACK");
    app.dialogs->clear();
    app.press(app.window->CMD_upd);
    EXPECT_TRUE(app.dialogs->messages().empty()) << app.dialogs->messages().front();
    EXPECT_EQ(stored(), "one,deux,three");
}

}  // namespace
