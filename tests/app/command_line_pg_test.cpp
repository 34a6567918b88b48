// Who signs in when the command line names a PostgreSQL service: the service file's user, unless
// --user names another, which then wins.
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>

#include "app/command_line.h"
#include "app/module1_main.h"
#include "mainwindow/frmMain_2.h"
#include "tests/app/main_harness.h"
#include "tests/support/server_fixture.h"

namespace {

class ServiceTest : public apptest::MainTest {
  protected:
    void SetUp() override {
        MainTest::SetUp();
        const testsupport::PgFixture& pg = testsupport::pgFixture();
        ASSERT_TRUE(folder.isValid());
        // The fixture's password file holds the superuser's password only, so a sign-in as any
        // other user without a password is refused by the server.
        QFile services(folder.filePath(QStringLiteral("pg_service.conf")));
        ASSERT_TRUE(services.open(QIODevice::WriteOnly));
        services.write(QStringLiteral("[kvservice]\nhost=%1\nport=%2\ndbname=%3\nuser=%4\n")
                           .arg(QString::fromStdString(pg.host))
                           .arg(pg.port)
                           .arg(QString::fromStdString(pg.dbname), QString::fromStdString(pg.superuser))
                           .toUtf8());
        services.close();
        qputenv("PGSERVICEFILE", services.fileName().toLocal8Bit());
    }
    void TearDown() override {
        qunsetenv("PGSERVICEFILE");
        MainTest::TearDown();
    }

    // Runs Main with the command line `arguments`, pressing OK on the login as it shows.
    bool signInWith(const QStringList& arguments) {
        const app::CommandLine line =
            app::readCommandLine(QStringList{QStringLiteral("kestrivane")} + arguments);
        whenLoginShows([this](frmLogin_2& d) {
            userShown = d.txtUserName->text();
            QTest::mouseClick(d.cmdOK, Qt::LeftButton);
            if (d.isVisible()) QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
        });
        return Module1::Main(line.defaults);
    }

    QTemporaryDir folder;
    QString userShown = QStringLiteral("<not shown>");
};

TEST_F(ServiceTest, TheServiceFilesUserSignsInWhenTheCommandLineNamesNoUser) {
    EXPECT_TRUE(signInWith(
        {QStringLiteral("--schema"), QStringLiteral("public"), QStringLiteral("service=kvservice")}));
    EXPECT_EQ(userShown, QString());
    EXPECT_TRUE(boxes->shown().empty()) << boxes->messages().front();
    ASSERT_NE(Module1::MainWindow, nullptr);
    EXPECT_EQ(Module1::MainWindow->schemaTree()->model()->index(0, 0).data().toString(), "public");
}

TEST_F(ServiceTest, AUserNamedOnTheCommandLineWinsOverTheServiceFile) {
    EXPECT_FALSE(
        signInWith({QStringLiteral("--user"), QStringLiteral("kolva"), QStringLiteral("service=kvservice")}));
    EXPECT_EQ(userShown, "kolva");
    ASSERT_EQ(boxes->messages().size(), 1u);
    // kolva has no password in the password file; the service's user has one.
    EXPECT_EQ(boxes->messages().front().rfind("Invalid Password, try again! ", 0), 0u)
        << boxes->messages().front();
    EXPECT_EQ(Module1::MainWindow, nullptr);
}

}  // namespace
