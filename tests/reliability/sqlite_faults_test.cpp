// SQLite under faults, through the real main window: another process holding the write lock, a
// database that may only be read, a file deleted or replaced while open, a damaged file at sign-in.
// After each fault the file holds exactly the rows that were committed.
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <random>

#include "failure/current_error.h"
#include "login/default_password.h"
#include "login/frmLogin_2.h"
#include "other_process.h"
#include "tests/support/signed_in_window.h"
#include "tests/support/temp_sqlite.h"

namespace {

using reliability::OtherProcess;
using testsupport::SignedInWindow;
using testsupport::TempSqlite;

const char kSchema[] = R"sql(
    create table EMP (EMPNO integer primary key, ENAME text, SAL integer);
    insert into EMP values (7369, 'SMITH', 800), (7499, 'ALLEN', 1600), (7521, 'WARD', 1250);
)sql";

const char kRows[] =
    "select group_concat(EMPNO || ':' || ENAME || ':' || SAL, ' ') from (select * from EMP order by EMPNO)";
const char kCommitted[] = "7369:SMITH:800 7499:ALLEN:1600 7521:WARD:1250";

bool mentions(const std::vector<std::string>& messages, const std::string& text) {
    for (const std::string& message : messages)
        if (message.find(text) != std::string::npos) return true;
    return false;
}

class SqliteFaults : public ::testing::Test {
  protected:
    TempSqlite file{kSchema, "kv.db"};
    SignedInWindow app;

    void openEmp(const std::string& databaseName) {
        app.signIn(databaseName, "kv");
        ASSERT_TRUE(app.openTable("EMP   (Table)"));
        ASSERT_EQ(app.column(1), QStringList({"SMITH", "ALLEN", "WARD"}));
        app.dialogs->clear();
    }
};

TEST_F(SqliteFaults, AWriteLockHeldElsewhereIsReportedAfterTheWaitAndLosesNothing) {
    openEmp(file.path());
    OtherProcess other(file.path());
    ASSERT_TRUE(other.started()) << "the sqlite3 shell is needed (scripts/setup installs it)";
    ASSERT_EQ(other.run("begin immediate; insert into EMP values (9000, 'OTHER', 1);"), "");

    // Update and Delete both meet the lock: each waits out the busy timeout, then says why.
    ASSERT_TRUE(app.edit(2, 2, QStringLiteral("1300")));
    app.press(app.window->CMD_upd);
    ASSERT_EQ(app.dialogs->messages().size(), 1u);
    EXPECT_NE(app.dialogs->messages().front().find("database is locked"), std::string::npos)
        << app.dialogs->messages().front();
    EXPECT_EQ(CurrentError::number(), failures::kComponent);

    // The refused edit stays on its row until "refresh" gives it up; only then may the row be left.
    app.dialogs->clear();
    app.press(app.window->CMD_Ref);
    app.chooseRow(0);
    app.press(app.window->CMD_Del);
    ASSERT_EQ(app.dialogs->messages().size(), 1u);
    EXPECT_NE(app.dialogs->messages().front().find("database is locked"), std::string::npos)
        << app.dialogs->messages().front();
    EXPECT_EQ(app.column(1), QStringList({"SMITH", "ALLEN", "WARD"}));

    // The other process gives up its change; the program goes on and the edit can be stored.
    ASSERT_EQ(other.run("rollback;"), "");
    EXPECT_EQ(file.scalar(kRows), kCommitted);
    app.dialogs->clear();
    ASSERT_TRUE(app.edit(2, 2, QStringLiteral("1300")));
    app.press(app.window->CMD_upd);
    EXPECT_TRUE(app.dialogs->messages().empty()) << app.dialogs->messages().front();
    EXPECT_EQ(file.scalar(kRows), "7369:SMITH:800 7499:ALLEN:1600 7521:WARD:1300");

    // A change the other process commits is there after a refresh, and only that.
    ASSERT_EQ(other.run("insert into EMP values (9001, 'KEPT', 2);"), "");
    app.press(app.window->CMD_Ref);
    EXPECT_EQ(app.column(1), QStringList({"SMITH", "ALLEN", "WARD", "KEPT"}));
    EXPECT_EQ(file.scalar(kRows), "7369:SMITH:800 7499:ALLEN:1600 7521:WARD:1300 9001:KEPT:2");
}

TEST_F(SqliteFaults, ATransactionOfTheProgramHoldsOffTheOtherProcessUntilItCommits) {
    openEmp(file.path());
    app.press(app.window->CMD_Sub);
    app.chooseRow(0);
    app.press(app.window->CMD_Del);
    ASSERT_TRUE(app.dialogs->messages().empty()) << app.dialogs->messages().front();

    OtherProcess other(file.path());
    ASSERT_TRUE(other.started());
    const std::string refused = other.run(".timeout 100\ninsert into EMP values (9000, 'OTHER', 1);");
    EXPECT_NE(refused.find("locked"), std::string::npos) << refused;

    app.press(app.window->Cmd_Cmt);
    EXPECT_TRUE(app.dialogs->messages().empty()) << app.dialogs->messages().front();
    EXPECT_EQ(other.run("insert into EMP values (9000, 'OTHER', 1);"), "");
    EXPECT_EQ(file.scalar(kRows), "7499:ALLEN:1600 7521:WARD:1250 9000:OTHER:1");
}

// Takes away the calling thread's power to write files it has no write permission for, as a user
// who is not root has none: tests run as root, whom file modes alone do not stop.
class WithoutFileOverride {
  public:
    WithoutFileOverride() {
        if (syscall(SYS_capget, &header_, data_) != 0) return;
        saved_[0] = data_[0];
        saved_[1] = data_[1];
        data_[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        active_ = syscall(SYS_capset, &header_, data_) == 0;
    }
    ~WithoutFileOverride() {
        if (active_) syscall(SYS_capset, &header_, saved_);
    }
    WithoutFileOverride(const WithoutFileOverride&) = delete;
    WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;
    bool active() const { return active_; }

  private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data_[2]{};
    __user_cap_data_struct saved_[2]{};
    bool active_ = false;
};

TEST_F(SqliteFaults, AReadOnlyDatabaseBrowsesAndRefusesEveryWrite) {
    ASSERT_EQ(::chmod(file.path().c_str(), 0444), 0);
    const WithoutFileOverride plainUser;
    ASSERT_TRUE(plainUser.active()) << "cannot drop CAP_DAC_OVERRIDE here";
    ASSERT_FALSE(std::ofstream(file.path(), std::ios::app).is_open()) << "the file is still writable";

    struct Case {
        std::string how;
        std::string databaseName;
    };
    const std::vector<Case> cases{
        {"a file the user may not write", file.path()},
        {"a read-only URI", "file:" + file.path() + "?mode=ro"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        SignedInWindow session;
        session.signIn(c.databaseName, "kv");
        ASSERT_TRUE(session.openTable("EMP   (Table)"));
        EXPECT_EQ(session.column(2), QStringList({"800", "1600", "1250"}));
        session.dialogs->clear();

        ASSERT_TRUE(session.edit(1, 2, QStringLiteral("99")));
        session.press(session.window->CMD_upd);
        session.press(session.window->CMD_Ref);  // gives up the refused edit, so the row can be left
        session.chooseRow(0);
        session.press(session.window->CMD_Del);
        session.press(session.window->Cmd_insert);
        ASSERT_TRUE(session.edit(session.model().rowCount() - 1, 1, QStringLiteral("NEW")));
        session.press(session.window->CMD_upd);
        const auto messages = session.dialogs->messages();
        ASSERT_EQ(messages.size(), 3u);
        for (const std::string& message : messages)
            EXPECT_NE(message.find("readonly database"), std::string::npos) << message;

        // Browsing goes on after the refusals; the unsaved new row waits below the stored ones.
        session.press(session.window->CMD_Ref);
        EXPECT_EQ(session.column(1).mid(0, session.model().storedRowsShown()),
                  QStringList({"SMITH", "ALLEN", "WARD"}));
        EXPECT_EQ(session.model().pendingNewRows(), 1);
        EXPECT_EQ(file.scalar(kRows), kCommitted);
    }
}

TEST_F(SqliteFaults, AFileDeletedOrReplacedWhileOpenTakesNoWritesAndTheNewFileIsUntouched) {
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "deleted");
        const TempSqlite victim(kSchema, "victim.db");
        SignedInWindow session;
        session.signIn(victim.path(), "victim");
        ASSERT_TRUE(session.openTable("EMP   (Table)"));
        session.dialogs->clear();

        const TempSqlite replacement(
            "create table EMP (EMPNO integer primary key, ENAME text, SAL integer);"
            "insert into EMP values (1, 'NEWCOMER', 5);",
            "replacement.db");
        if (replaced)
            std::filesystem::rename(replacement.path(), victim.path());
        else
            std::filesystem::remove(victim.path());

        // What was read stays readable; a write would go to a file nobody can open any more.
        EXPECT_EQ(session.column(1), QStringList({"SMITH", "ALLEN", "WARD"}));
        ASSERT_TRUE(session.edit(0, 2, QStringLiteral("1")));
        session.press(session.window->CMD_upd);
        session.press(session.window->CMD_Ref);  // gives up the refused edit, so the row can be left
        session.chooseRow(1);
        session.press(session.window->CMD_Del);
        const auto messages = session.dialogs->messages();
        ASSERT_EQ(messages.size(), 2u);
        for (const std::string& message : messages) {
            EXPECT_NE(message.find("readonly database"), std::string::npos) << message;
            EXPECT_NE(message.find("moved, replaced or deleted while it was open"), std::string::npos)
                << message;
        }
        session.press(session.window->CMD_Ref);

        if (replaced) {
            EXPECT_EQ(victim.scalar(kRows), "1:NEWCOMER:5");
            // Signing in again reaches the file that is there now.
            SignedInWindow again;
            again.signIn(victim.path(), "victim");
            ASSERT_TRUE(again.openTable("EMP   (Table)"));
            EXPECT_EQ(again.column(1), QStringList({"NEWCOMER"}));
        } else {
            EXPECT_FALSE(std::filesystem::exists(victim.path())) << "nothing may bring the file back";
        }
    }
}

class GivenNoPassword : public login::DefaultPassword {
  public:
    void fetch(QObject*, std::function<void(const QString&)>) override {}
};

// A file that is not a database, or is one with damaged pages, as the login dialog meets it.
TEST(SqliteDamagedFiles, SignInReportsAClearErrorAndTheDialogStaysUsable) {
    auto boxes = std::make_shared<platform::ScriptedDialogs>();
    platform::installDialogs(boxes);
    login::installDefaultPassword(std::make_shared<GivenNoPassword>());
    const TempSqlite good(kSchema, "good.db");
    QFile original(QString::fromStdString(good.path()));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray image = original.readAll();
    ASSERT_GE(image.size(), 4096);

    std::mt19937 random(8);
    QByteArray noise(8192, '\0');
    for (char& byte : noise) byte = static_cast<char>(random());
    QByteArray badSchemaPage = image;  // page 1 after the 100-byte header holds the schema
    for (int i = 100; i < 4096; ++i) badSchemaPage[i] = static_cast<char>(random());
    QByteArray badHeader = image;
    badHeader.replace(0, 16, QByteArray("SQLite format 2\0", 16));

    struct Case {
        std::string what;
        QByteArray bytes;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"noise", noise, "not a database"},
        {"text", QByteArray("create table t(x);\n"), "not a database"},
        {"a damaged schema page", badSchemaPage, "malformed"},
        {"a foreign header", badHeader, "not a database"},
    };
    QTemporaryDir folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = folder.filePath(QStringLiteral("bad.db"));
        QFile bad(path);
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
        bad.write(c.bytes);
        bad.close();

        boxes->clear();
        Module1::CurrentDatabase.reset();
        frmLogin_2 dialog;
        dialog.show();
        QCoreApplication::processEvents();
        dialog.txtDbname->setText(path);
        dialog.txtUserName->setText(QStringLiteral("kolva"));
        dialog.txtSchemaName->setText(QStringLiteral("bad"));
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);

        ASSERT_EQ(boxes->messages().size(), 1u);
        const std::string message = boxes->messages().front();
        EXPECT_NE(message.find(path.toStdString()), std::string::npos) << message;
        EXPECT_NE(message.find(c.reason), std::string::npos) << message;
        EXPECT_FALSE(dialog.LoginAccepted);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(Module1::CurrentDatabase, nullptr);
        QFile after(path);
        ASSERT_TRUE(after.open(QIODevice::ReadOnly));
        EXPECT_EQ(after.readAll(), c.bytes) << "a damaged file is left as it was";

        // The same dialog then signs in to a sound file.
        boxes->clear();
        dialog.txtDbname->setText(QString::fromStdString(good.path()));
        dialog.txtSchemaName->setText(QStringLiteral("good"));
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        EXPECT_TRUE(boxes->messages().empty()) << boxes->messages().front();
        EXPECT_TRUE(dialog.LoginAccepted);
    }
    Module1::CurrentDatabase.reset();
    Module1::CurrentSession.reset();
    platform::installDialogs(std::make_shared<platform::ScriptedDialogs>());
    login::installDefaultPassword(login::keyringDefaultPassword());
}

// A table whose pages are damaged after sign-in: reading it is reported, and nothing crashes.
TEST_F(SqliteFaults, ADamagedTablePageIsReportedWhileReading) {
    std::string many = "create table BIG (id integer primary key, filler text);";
    many +=
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000) "
        "insert into BIG select i, printf('%0200d', i) from n;";
    file.exec(many);
    const std::string page = file.scalar("select rootpage from sqlite_schema where name = 'BIG'");
    ASSERT_FALSE(page.empty());
    app.signIn(file.path(), "kv");
    {
        // Interior page of the table's b-tree: every leaf past it is out of reach.
        std::fstream raw(file.path(), std::ios::in | std::ios::out | std::ios::binary);
        raw.seekp(static_cast<std::streamoff>(std::stoi(page) - 1) * 4096);
        const std::string junk(4096, '\xee');
        raw.write(junk.data(), static_cast<std::streamsize>(junk.size()));
    }
    app.openTable("BIG   (Table)");
    app.column(0);
    const auto messages = app.dialogs->messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(mentions(messages, "malformed") || mentions(messages, "not a database")) << messages.front();
    // The program goes on: another table still opens and shows its rows.
    app.dialogs->clear();
    ASSERT_TRUE(app.openTable("EMP   (Table)"));
    EXPECT_EQ(app.column(1), QStringList({"SMITH", "ALLEN", "WARD"}));
}

}  // namespace
