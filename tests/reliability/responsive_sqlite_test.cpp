// The window while it waits for SQLite: a lock another program holds during Update, and the
// message boxes of failing commands, with every call run on the connection's worker thread.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>

#include "failure/current_error.h"
#include "other_process.h"
#include "tests/support/signed_in_window.h"
#include "tests/support/temp_sqlite.h"
#include "threaded_calls.h"
#include "wait_watch.h"

namespace {

using reliability::OtherProcess;
using reliability::ThreadedCalls;
using reliability::WaitWatch;
using testsupport::SignedInWindow;
using testsupport::TempSqlite;

const char kSchema[] = R"sql(
    create table EMP (EMPNO integer primary key, ENAME text, SAL integer);
    insert into EMP values (7369, 'SMITH', 800), (7499, 'ALLEN', 1600), (7521, 'WARD', 1250);
    create view RICH as select * from EMP where SAL > 1000;
)sql";

const char kRows[] =
    "select group_concat(EMPNO || ':' || ENAME || ':' || SAL, ' ') from (select * from EMP order by EMPNO)";

class ResponsiveSqlite : public ::testing::Test {
  protected:
    TempSqlite file{kSchema, "kv.db"};
    ThreadedCalls threaded;
    SignedInWindow app;
};

TEST_F(ResponsiveSqlite, UpdateWaitingForALockShowsProgressCancelsAndWorksOnceTheLockIsGone) {
    app.signIn(file.path(), "kv");
    ASSERT_TRUE(app.openTable("EMP   (Table)"));
    ASSERT_EQ(app.column(1), QStringList({"SMITH", "ALLEN", "WARD"}));
    app.dialogs->clear();

    OtherProcess other(file.path());
    ASSERT_TRUE(other.started()) << "the sqlite3 shell is needed (scripts/setup installs it)";
    ASSERT_EQ(other.run("begin immediate; insert into EMP values (9000, 'OTHER', 1);"), "");

    ASSERT_TRUE(app.edit(2, 2, QStringLiteral("1300")));
    QElapsedTimer clock;
    clock.start();
    {
        WaitWatch watch(WaitWatch::Press::CancelButton);
        // Another command meanwhile does not start: a refresh now would drop the edit.
        watch.meanwhile([&] { QTest::mouseClick(app.window->CMD_Ref, Qt::LeftButton); });
        app.press(app.window->CMD_upd);
        // The lock would hold the step for 5 s from its first try, after the clock started: ended
        // sooner, however slow this machine, the user's Cancel ended it.
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_TRUE(watch.pressed());
        EXPECT_EQ(watch.texts(), QStringList({"Waiting for a lock on kv.db"}));
        // The window went on ticking while the step waited.
        EXPECT_GT(watch.ticks(), 20);
    }
    ASSERT_EQ(app.dialogs->messages(), std::vector<std::string>({"cancelled by the user"}));
    EXPECT_EQ(CurrentError::number(), failures::kComponent);
    EXPECT_EQ(file.scalar(kRows), "7369:SMITH:800 7499:ALLEN:1600 7521:WARD:1250");

    // The other program lets go; the edit the user made is still there to be stored.
    ASSERT_EQ(other.run("rollback;"), "");
    app.dialogs->clear();
    app.press(app.window->CMD_upd);
    EXPECT_TRUE(app.dialogs->messages().empty()) << app.dialogs->messages().front();
    EXPECT_EQ(file.scalar(kRows), "7369:SMITH:800 7499:ALLEN:1600 7521:WARD:1300");
    EXPECT_EQ(app.column(2), QStringList({"800", "1600", "1300"}));
}

TEST_F(ResponsiveSqlite, EscCancelsAWaitAndTheConnectionStaysUsable) {
    app.signIn(file.path(), "kv");
    ASSERT_TRUE(app.openTable("EMP   (Table)"));
    OtherProcess other(file.path());
    ASSERT_TRUE(other.started());
    ASSERT_EQ(other.run("begin immediate; insert into EMP values (9000, 'OTHER', 1);"), "");

    // Inside the user's transaction the cancelled write is rolled back to its savepoint; the
    // transaction stays open and the rows are back after Rollback.
    app.press(app.window->CMD_Sub);
    app.chooseRow(0);
    app.dialogs->clear();
    {
        WaitWatch watch(WaitWatch::Press::Escape);
        app.press(app.window->CMD_Del);
        EXPECT_TRUE(watch.pressed());
    }
    EXPECT_EQ(app.dialogs->messages(), std::vector<std::string>({"cancelled by the user"}));
    ASSERT_EQ(other.run("rollback;"), "");

    app.dialogs->clear();
    app.chooseRow(0);
    app.press(app.window->CMD_Del);
    app.press(app.window->Cmd_RBK);
    app.press(app.window->CMD_Ref);
    EXPECT_TRUE(app.dialogs->messages().empty()) << app.dialogs->messages().front();
    EXPECT_EQ(app.column(1), QStringList({"SMITH", "ALLEN", "WARD"}));
    EXPECT_EQ(file.scalar(kRows), "7369:SMITH:800 7499:ALLEN:1600 7521:WARD:1250");
}

class ResponsiveRows : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string rows;
        for (int i = 1; i <= 3000; ++i)
            rows += (i > 1 ? ",(" : "(") + std::to_string(i) + ", 'n" + std::to_string(i) + "')";
        file = std::make_unique<TempSqlite>(
            "create table BIG (ID integer primary key, NAME text); insert into BIG values " + rows + ";",
            "wide.db");
        app.signIn(file->path(), "wide");
        ASSERT_TRUE(app.openTable("BIG   (Table)"));
        caption = app.window->VEXDC1->findChild<QLabel*>(QStringLiteral("lblCaption"));
        ASSERT_TRUE(caption);
    }
    void waitForCaption(const QString& text) {
        for (int i = 0; i < 500 && caption->text() != text; ++i) QTest::qWait(10);
        EXPECT_EQ(caption->text(), text);
    }

    ThreadedCalls threaded;
    std::unique_ptr<TempSqlite> file;
    SignedInWindow app;
    const QLabel* caption = nullptr;
};

TEST_F(ResponsiveRows, TheFirstScreenComesBeforeTheCountWhichFollowsInTheCaption) {
    // Opened with the first page only; the count runs on after the command has returned.
    EXPECT_EQ(caption->text(), QStringLiteral("row 1 of 200+"));
    EXPECT_EQ(app.model().index(0, 1).data().toString(), QStringLiteral("n1"));
    waitForCaption(QStringLiteral("row 1 of 3000"));
    EXPECT_TRUE(app.dialogs->messages().empty());
}

TEST_F(ResponsiveRows, RowsFarFromTheScreenComeLaterWithoutTheGridWaiting) {
    waitForCaption(QStringLiteral("row 1 of 3000"));
    RecordSetModel& model = app.model();
    ASSERT_GT(model.rowCount(), 1500);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // What the grid asks for while painting is blank until it has come, then shown.
    EXPECT_FALSE(model.index(1500, 1).data().isValid());
    for (int i = 0; i < 500 && !model.index(1500, 1).data().isValid(); ++i) QTest::qWait(10);
    EXPECT_EQ(model.index(1500, 1).data().toString(), QStringLiteral("n1501"));
    // The rows on the screen stayed while the far one was read: nothing there to wait for again.
    EXPECT_EQ(model.index(0, 1).data().toString(), QStringLiteral("n1"));
    // The grid heard of it, so it paints the row again.
    EXPECT_FALSE(changed.isEmpty());
    EXPECT_TRUE(app.dialogs->messages().empty());
}

TEST(ResponsiveCount, RowsOpenedWhileACountRunsStopItAndComeAtOnce) {
    ThreadedCalls threaded;
    TempSqlite file(std::string(kSchema) +
                        "create view ENDLESS as with recursive c(x) as (select 1 union all select x + 1 "
                        "from c) select x as N from c;",
                    "kv.db");
    SignedInWindow app;
    app.signIn(file.path(), "kv");
    // Its first rows come; counting them never ends.
    ASSERT_TRUE(app.openTable("ENDLESS   (View)"));
    ASSERT_EQ(app.model().index(0, 0).data().toString(), QStringLiteral("1"));
    QTest::qWait(50);
    {
        // Cancel, pressed late, ends a wait behind the count instead of the test hanging on it.
        WaitWatch watch(WaitWatch::Press::CancelButton, 2000);
        ASSERT_TRUE(app.openTable("EMP   (Table)"));
        EXPECT_FALSE(watch.pressed());
    }
    ASSERT_TRUE(app.dialogs->messages().empty()) << app.dialogs->messages().front();
    ASSERT_EQ(app.headers(), QStringList({"EMPNO", "ENAME", "SAL"}));
    EXPECT_EQ(app.column(1), QStringList({"SMITH", "ALLEN", "WARD"}));
    const auto* caption = app.window->VEXDC1->findChild<QLabel*>(QStringLiteral("lblCaption"));
    ASSERT_TRUE(caption);
    for (int i = 0; i < 500 && caption->text() != QStringLiteral("row 1 of 3"); ++i) QTest::qWait(10);
    EXPECT_EQ(caption->text(), QStringLiteral("row 1 of 3"));
    // The stopped count is nobody's failure.
    EXPECT_TRUE(app.dialogs->messages().empty()) << app.dialogs->messages().front();
}

// The boxes of failing commands, in order, with and without the worker thread: waiting must not
// change what the user is told or when.
std::vector<std::string> boxesOfFailingCommands(const TempSqlite& file, bool threadedCalls) {
    std::unique_ptr<ThreadedCalls> threaded;
    if (threadedCalls) threaded = std::make_unique<ThreadedCalls>();
    SignedInWindow app;
    app.signIn(file.path(), "nosuch");
    // A tree load of a name nobody knows, then Table Data of a typed name nobody knows, of the
    // root "kolva"-free text, and of a view that opens.
    Module1::SchemaObjectName = "NOSUCH";
    Module1::LoadSchemaTree();
    app.window->tvTreeView->setCurrentIndex({});
    app.dialogs->answer("MISSING");
    app.window->mnuTableData->trigger();
    app.dialogs->answer("RICH");
    app.window->mnuTableData->trigger();
    std::vector<std::string> said = app.dialogs->messages();
    said.push_back(app.column(1).join(QLatin1Char(',')).toStdString());
    return said;
}

TEST(ResponsiveBoxes, FailingCommandsShowTheSameBoxesInTheSameOrderOnTheWorker) {
    const TempSqlite file{kSchema, "kv.db"};
    const std::string in = " in SQLite database \"" + file.path() + "\"";
    const std::string noObject = "Object variable not set: there is no object to read from";
    const std::vector<std::string> expected{"Invalid Schema: no schema object named \"nosuch\"" + in,
                                            noObject,
                                            "Invalid Schema: no schema object named \"NOSUCH\"" + in,
                                            noObject,
                                            "no schema object named \"MISSING\"" + in,
                                            "ALLEN,WARD"};
    EXPECT_EQ(boxesOfFailingCommands(file, false), expected);
    EXPECT_EQ(boxesOfFailingCommands(file, true), expected);
}

}  // namespace
