// File > Open Database… to the MariaDB server with the User Name and Password boxes left empty: the
// user's ~/.my.cnf signs in, and its password is never kept with the recent databases.
#include <QAction>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>

#include "dbclient/value.h"
#include "state/shared_state.h"
#include "tests/opening/opening_support.h"
#include "tests/support/server_fixture.h"
#include "tests/support/temp_sqlite.h"

namespace {

// HOME points to an empty temporary folder while a test runs, so the MariaDB client finds a
// .my.cnf only if the test writes one. The window starts on a small SQLite file, which makes it
// easy to tell whether the switch to the server took place.
class OptionFilesLoginTest : public openingtest::OpeningTest {
  protected:
    void SetUp() override {
        // Cleared before anything is opened, so that what the settings file holds later comes from
        // this test.
        QSettings(QSettings::IniFormat, QSettings::UserScope, "kestrivane", "kestrivane").clear();
        if (const char* home = std::getenv("HOME")) oldHome = home;
        setenv("HOME", home.path().toUtf8().constData(), 1);
        signIn(start.path(), "main");
    }
    void TearDown() override {
        // oldHome stays empty when HOME was not set, and in that case the variable is removed
        // again.
        if (oldHome.empty())
            unsetenv("HOME");
        else
            setenv("HOME", oldHome.c_str(), 1);
    }

    void writeMyCnf(const std::string& text) {
        QFile file(home.path() + "/.my.cnf");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text.c_str());
        file.close();
        // The MariaDB client ignores an option file that everyone may write to, so only the owner
        // keeps access.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }

    // Signs in through the login with only the server's URI and the schema object typed.
    void openWithEmptyBoxes() {
        const auto& f = testsupport::mariadbFixture();
        whenLoginShows([&](frmLogin_2& d) {
            fill(d, f.uri(), "", "", f.dbname);
            d.cmdOK->click();
            // A refused sign-in leaves the dialog open. It is cancelled here, because
            // whenLoginShows would count an open dialog as a failure.
            if (d.isVisible()) d.cmdCancel->click();
        });
        on.window->findChild<QAction*>("mnuFileOpenDatabase")->trigger();
    }

    QTemporaryDir home;
    std::string oldHome;
    testsupport::TempSqlite start{"create table start_t(a integer primary key);", "start.db"};
};

TEST_F(OptionFilesLoginTest, TheUsersMyCnfSuppliesUserAndPassword) {
    const auto& f = testsupport::mariadbFixture();
    // The client programs and library read the [client] group.
    writeMyCnf("[client]\nuser=" + f.user + "\npassword=" + f.password + "\n");
    const std::shared_ptr<dbclient::DbDatabase> before = Module1::CurrentDatabase;
    openWithEmptyBoxes();
    ASSERT_TRUE(on.dialogs->messages().empty()) << on.dialogs->messages().front();
    EXPECT_NE(Module1::CurrentDatabase, before);
    EXPECT_EQ(rootText(), f.dbname);
    // The server itself is asked who signed in. current_user() gives user@host, and
    // substring_index with 1 keeps what stands before the first @, so kolva@localhost becomes
    // kolva.
    const auto signedInAs = Module1::CurrentDatabase->OpenRecordSet(
        "select * from (select substring_index(current_user(), '@', 1) u) s", 0);
    EXPECT_EQ(dbclient::toText(signedInAs->row(0).at(0)), f.user);

    QFile settings(
        QSettings(QSettings::IniFormat, QSettings::UserScope, "kestrivane", "kestrivane").fileName());
    ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
    const QByteArray stored = settings.readAll();
    // The section must be there, or the missing password would prove nothing.
    EXPECT_TRUE(stored.contains("[RecentDatabases]"));
    EXPECT_FALSE(stored.contains(QByteArray::fromStdString(f.password))) << stored.toStdString();
}

// Each test has its own temporary HOME, so the file written by the other test can't be found here.
TEST_F(OptionFilesLoginTest, WithoutTheFileTheServerRefusesAndTheWindowStays) {
    const std::shared_ptr<dbclient::DbDatabase> before = Module1::CurrentDatabase;
    openWithEmptyBoxes();
    ASSERT_FALSE(on.dialogs->messages().empty());
    EXPECT_EQ(Module1::CurrentDatabase, before);
    EXPECT_TRUE(on.has("start_t   (Table)"));
}

}  // namespace
