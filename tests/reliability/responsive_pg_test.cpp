// The window while a PostgreSQL session stops answering (its server process stopped, as a hung
// server behaves, or a proxy in front of it no longer forwarding, as a dead link behaves): the
// progress window appears, Cancel ends the wait, and once the session goes on the next command
// works. Nothing the user cancelled is written.
#include <gtest/gtest.h>
#include <signal.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QTreeView>

#include "tests/dbclient/server_test_support.h"
#include "tests/support/proxy/turn_proxy.h"
#include "tests/support/server_fixture.h"
#include "tests/support/signed_in_window.h"
#include "threaded_calls.h"
#include "wait_watch.h"

namespace {

using reliability::ThreadedCalls;
using reliability::WaitWatch;
using testsupport::SignedInWindow;

const char kApplication[] = "kv_responsive_test";

// What stops the session answering.
enum class Silence { ServerStopped, LinkDead };

// The session silent until resume() or the end of the scope: its server process stopped, or,
// with a proxy, the proxy no longer forwarding (for a bounded time, so that no run hangs).
class Stopped {
  public:
    Stopped(pid_t pid, testsupport::TurnProxy* proxy) : pid_(pid), proxy_(proxy) {
        if (proxy_) proxy_->pause(std::chrono::seconds(20));
        stopped_ = proxy_ || ::kill(pid_, SIGSTOP) == 0;
    }
    ~Stopped() { resume(); }
    Stopped(const Stopped&) = delete;
    Stopped& operator=(const Stopped&) = delete;
    bool stopped() const { return stopped_; }
    void resume() {
        if (stopped_ && proxy_) proxy_->resume();
        if (stopped_ && !proxy_) ::kill(pid_, SIGCONT);
        stopped_ = false;
    }

  private:
    pid_t pid_;
    testsupport::TurnProxy* proxy_;
    bool stopped_ = false;
};

class ResponsivePgBase : public ::testing::Test {
  protected:
    servertest::Scratch scratch{servertest::Server::PostgreSQL, "kv_responsive"};
    servertest::OtherUser superuser{servertest::Server::PostgreSQL, true};
    ThreadedCalls threaded;
    // Declared before the window, so that it outlives the window's connection.
    std::unique_ptr<testsupport::TurnProxy> proxy;
    SignedInWindow app;
    pid_t backend = 0;

    virtual Silence silence() const { return Silence::ServerStopped; }

    void SetUp() override {
        scratch.other().exec(
            "CREATE TABLE kv_responsive.t (id integer PRIMARY KEY, name text);"
            "INSERT INTO kv_responsive.t VALUES (1, 'one'), (2, 'two'), (3, 'three')");
        const auto& f = testsupport::pgFixture();
        std::string uri = f.uri();
        if (silence() == Silence::LinkDead) {
            proxy = std::make_unique<testsupport::TurnProxy>(f.host, f.port, std::chrono::milliseconds(0));
            uri = "postgresql://127.0.0.1:" + std::to_string(proxy->port()) + "/" + f.dbname;
        }
        // The scratch schema first on the search path, so that Table Data finds its table by name.
        app.signIn(uri + "?options=-c%20search_path%3Dkv_responsive&application_name=" + kApplication,
                   "kv_responsive", f.user + "/" + f.password);
        ASSERT_TRUE(app.openTable("t   (Table)"));
        ASSERT_EQ(app.column(1), QStringList({"one", "two", "three"}));
        backend = std::stoi(superuser.scalar(
            std::string("SELECT pid FROM pg_stat_activity WHERE application_name = '") + kApplication + "'"));
        app.dialogs->clear();
    }

    std::string stored() const {
        return scratch.other().scalar("SELECT string_agg(name, ',' ORDER BY id) FROM kv_responsive.t");
    }

    // Presses `button` with the session stopped, and Cancel once the progress window has shown.
    QStringList pressStopped(QPushButton* button, Stopped& stop) {
        EXPECT_TRUE(stop.stopped());
        QElapsedTimer clock;
        clock.start();
        WaitWatch watch(WaitWatch::Press::CancelButton);
        app.press(button);
        EXPECT_TRUE(watch.pressed());
        EXPECT_GT(watch.ticks(), 20);
        // The session never answers while stopped: only Cancel ended the wait, or the link's own
        // timeouts after 20 s at the soonest.
        EXPECT_LT(clock.elapsed(), 15000);
        return watch.texts();
    }

    Stopped silenced() { return Stopped(backend, proxy.get()); }
};

class ResponsivePg : public ResponsivePgBase, public ::testing::WithParamInterface<Silence> {
  protected:
    Silence silence() const override { return GetParam(); }
};

INSTANTIATE_TEST_SUITE_P(Silences, ResponsivePg, ::testing::Values(Silence::ServerStopped, Silence::LinkDead),
                         [](const auto& info) {
                             return info.param == Silence::LinkDead ? "LinkDead" : "ServerStopped";
                         });

TEST_P(ResponsivePg, APageReadOfAStoppedSessionIsCancelledAndTheNextReadWorks) {
    {
        Stopped stop = silenced();
        EXPECT_EQ(pressStopped(app.window->CMD_Ref, stop),
                  QStringList({"Reading the rows of kv_responsive.t"}));
        EXPECT_EQ(app.dialogs->messages(), std::vector<std::string>({"cancelled by the user"}));
    }
    app.dialogs->clear();
    scratch.other().exec("UPDATE kv_responsive.t SET name = 'uno' WHERE id = 1");
    app.press(app.window->CMD_Ref);
    EXPECT_TRUE(app.dialogs->messages().empty()) << app.dialogs->messages().front();
    EXPECT_EQ(app.column(1), QStringList({"uno", "two", "three"}));
}

TEST_P(ResponsivePg, ACancelledWriteIsNotStoredEvenWhenTheSessionGoesOnLater) {
    ASSERT_TRUE(app.edit(1, 1, QStringLiteral("deux")));
    {
        Stopped stop = silenced();
        EXPECT_EQ(pressStopped(app.window->CMD_upd, stop), QStringList({"Writing a row of kv_responsive.t"}));
        EXPECT_EQ(app.dialogs->messages(), std::vector<std::string>({"cancelled by the user"}));
    }
    // The write goes on once the session does, and is undone before its commit.
    app.dialogs->clear();
    app.press(app.window->CMD_Ref);
    EXPECT_TRUE(app.dialogs->messages().empty()) << app.dialogs->messages().front();
    EXPECT_EQ(stored(), "one,two,three");
    EXPECT_EQ(app.column(1), QStringList({"one", "two", "three"}));

    ASSERT_TRUE(app.edit(1, 1, QStringLiteral("deux")));
    app.press(app.window->CMD_upd);
    EXPECT_TRUE(app.dialogs->messages().empty()) << app.dialogs->messages().front();
    EXPECT_EQ(stored(), "one,deux,three");
}

TEST_P(ResponsivePg, ACommitThatNeverAnswersIsCancelledAndSaysItsOutcomeIsNotKnown) {
    app.press(app.window->CMD_Sub);
    ASSERT_TRUE(app.edit(2, 1, QStringLiteral("trois")));
    app.press(app.window->CMD_upd);
    ASSERT_TRUE(app.dialogs->messages().empty()) << app.dialogs->messages().front();
    {
        Stopped stop = silenced();
        EXPECT_EQ(pressStopped(app.window->Cmd_Cmt, stop), QStringList({"Committing the transaction"}));
        ASSERT_EQ(app.dialogs->messages().size(), 1u);
        EXPECT_EQ(app.dialogs->messages().front(),
                  "cancelled by the user; the server has not answered, so whether the transaction was "
                  "committed is not known yet");
    }
    // Once the session goes on, the grid shows what the table holds, whichever way it went.
    app.dialogs->clear();
    app.press(app.window->CMD_Ref);
    EXPECT_TRUE(app.dialogs->messages().empty()) << app.dialogs->messages().front();
    EXPECT_EQ(app.column(1).join(QLatin1Char(',')).toStdString(), stored());
}

TEST_F(ResponsivePgBase, ACountInTheBackgroundIsWhatACommandWaitsForAndIsCancelledWithIt) {
    // Its first rows come at once; counting it takes seconds.
    scratch.other().exec(
        "CREATE VIEW kv_responsive.slow AS SELECT g AS id FROM generate_series(1, 2500) g "
        "WHERE CASE WHEN g > 300 THEN pg_sleep(0.001) IS NOT NULL ELSE true END");
    ASSERT_TRUE(app.openTable("t   (Table)"));
    app.window->tvTreeView->setCurrentIndex({});
    app.dialogs->answer("slow");
    app.window->mnuTableData->trigger();
    const auto* caption = app.window->VEXDC1->findChild<QLabel*>(QStringLiteral("lblCaption"));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->text(), QStringLiteral("row 1 of 200+"));
    // The count starts once the command has returned and the window is idle.
    QTest::qWait(50);
    {
        WaitWatch watch(WaitWatch::Press::CancelButton);
        app.press(app.window->CMD_Ref);
        EXPECT_EQ(watch.texts(), QStringList({"Counting the rows of kv_responsive.slow"}));
    }
    EXPECT_EQ(app.dialogs->messages(), std::vector<std::string>({"cancelled by the user"}));
    // Stopped on the server, so the count's news never comes; the rows stay as they were read.
    QTest::qWait(100);
    EXPECT_EQ(caption->text(), QStringLiteral("row 1 of 200+"));
    EXPECT_EQ(app.model().index(0, 0).data().toString(), QStringLiteral("1"));
    EXPECT_EQ(
        superuser.scalar("SELECT count(*) FROM pg_stat_activity WHERE query LIKE '%kv_responsive%slow%' "
                         "AND state = 'active' AND pid <> pg_backend_pid()"),
        "0");
}

}  // namespace
