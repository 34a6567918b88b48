// Signing in to real SQLite files through the dialog.
#include <sys/stat.h>

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include "failure/current_error.h"
#include "login_harness.h"
#include "tests/support/temp_sqlite.h"

namespace {

using logintest::LoginTest;

// The dept table is what the tests look for to tell that a connection leads to this file.
const char kSchema[] =
    "create table dept(deptno integer primary key, dname text);"
    "insert into dept values (10, 'Accounting');";

class LoginSqlite : public LoginTest {
  protected:
    // GoogleTest builds a new fixture object for each test, so each one starts with its own file.
    testsupport::TempSqlite file{kSchema, "sales.db"};
    QString path() const { return QString::fromStdString(file.path()); }
};

TEST_F(LoginSqlite, ExistingFileOpensAndTheDialogIsAccepted) {
    frmLogin_2 dialog;
    open(dialog);
    // An SQLite file has no users, so any name and password must do.
    fill(dialog, path(), QStringLiteral("anyone"), QStringLiteral("ignored"), QStringLiteral("sales"));
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);

    EXPECT_TRUE(boxes->shown().empty()) << boxes->messages().front();
    EXPECT_TRUE(dialog.LoginAccepted);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(Module1::SchemaObjectName, "sales");
    ASSERT_NE(Module1::CurrentDatabase, nullptr);
    // The connection is to this file: its table is there.
    EXPECT_NE(Module1::CurrentDatabase->GetMetadata("dept"), nullptr);
}

TEST_F(LoginSqlite, MissingPathIsAnErrorNamingThePathAndKeepsTheEarlierConnection) {
    frmLogin_2 dialog;
    open(dialog);
    // The empty schema name keeps the dialog open after it has connected. That leaves a live
    // connection and a visible dialog for the failing attempt below.
    fill(dialog, path(), QStringLiteral("kolva"), QString(), QString());
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);  // connects, then asks for a schema name
    const auto earlier = Module1::CurrentDatabase;
    ASSERT_NE(earlier, nullptr);
    boxes->clear();

    QTemporaryDir elsewhere;
    // The directory exists but the file does not, so only the last part of the path is missing.
    const QString missing = elsewhere.filePath(QStringLiteral("no such.db"));
    // fill() supplies a schema name by default, so the path is the only thing that can fail this
    // time.
    fill(dialog, missing, QStringLiteral("kolva"), QString());
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);

    ASSERT_EQ(boxes->shown().size(), 1u);
    const auto& box = boxes->shown().front();
    EXPECT_EQ(box.prompt, "Error: " + CurrentError::text());
    EXPECT_NE(box.prompt.find(missing.toStdString()), std::string::npos) << box.prompt;
    EXPECT_EQ(box.title, "kestrivane");
    EXPECT_EQ(CurrentError::number(), 440);
    EXPECT_FALSE(QFileInfo::exists(missing)) << "a missing file is never created";
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.LoginAccepted);
    // The failed attempt must not clear or replace the connection that was there before.
    EXPECT_EQ(Module1::CurrentDatabase, earlier);
}

TEST_F(LoginSqlite, EmptySchemaObjectIsAskedForAfterConnectingAndTheNextOkConnectsAgain) {
    frmLogin_2 dialog;
    open(dialog);
    fill(dialog, path(), QStringLiteral("kolva"), QString(), QString());
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);

    // The connection is made first and the schema name checked second, which is why a database is
    // present below although the dialog was not accepted.
    ASSERT_EQ(boxes->shown().size(), 1u);
    EXPECT_EQ(boxes->shown().front().prompt, "Enter Schema Name  ");
    EXPECT_EQ(boxes->shown().front().title, "kestrivane");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.LoginAccepted);
    const auto first = Module1::CurrentDatabase;
    ASSERT_NE(first, nullptr) << "the connection stays";

    dialog.txtSchemaName->setText(QStringLiteral("sales"));
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    EXPECT_TRUE(dialog.LoginAccepted);
    ASSERT_NE(Module1::CurrentDatabase, nullptr);
    // OK does not reuse the connection from the first press, even though the path is unchanged.
    EXPECT_NE(Module1::CurrentDatabase, first) << "the second OK made a new connection";
    EXPECT_EQ(boxes->shown().size(), 1u);
}

TEST_F(LoginSqlite, SchemaObjectOfSpacesCountsAsEnteredAndIsKeptAsTyped) {
    frmLogin_2 dialog;
    open(dialog);
    // Unlike the connect string, the schema name is not trimmed: three spaces are not empty, so no
    // question is asked.
    fill(dialog, path(), QStringLiteral("kolva"), QString(), QStringLiteral("   "));
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    EXPECT_TRUE(boxes->shown().empty());
    EXPECT_TRUE(dialog.LoginAccepted);
    EXPECT_EQ(Module1::SchemaObjectName, "   ");
}

TEST_F(LoginSqlite, EnterInAnyBoxActsAsOkAndOnCancelActsAsCancel) {
    for (const char* boxName :
         {"txtDbname", "txtUserName", "txtPassword", "txtSchemaName", "cmdOK", "cmdCancel"}) {
        SCOPED_TRACE(boxName);
        // The database is shared between dialogs, so one left by an earlier row would make the
        // Cancel row fail.
        Module1::CurrentDatabase.reset();
        frmLogin_2 dialog;
        open(dialog);
        fill(dialog, path(), QStringLiteral("kolva"), QString());
        auto* target = dialog.findChild<QWidget*>(QString::fromLatin1(boxName));
        ASSERT_NE(target, nullptr);
        // In a QDialog an auto-default button with the focus takes over Enter from the default
        // button, so cmdCancel must have the focus for Enter to cancel.
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Return);
        // Made into a std::string so that the characters are compared and not the pointers.
        const bool cancel = std::string(boxName) == "cmdCancel";
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.LoginAccepted, !cancel);
        EXPECT_EQ(Module1::CurrentDatabase != nullptr, !cancel);
    }
    // The list is not cleared in the loop, so this covers all six dialogs at once.
    EXPECT_TRUE(boxes->shown().empty());
}

TEST_F(LoginSqlite, WithoutASessionOkAcceptsWithoutConnecting) {
    frmLogin_2 dialog;
    open(dialog);
    // This has to follow open(), because loading the dialog creates the session.
    Module1::CurrentSession.reset();  // as when creating it failed at load
    fill(dialog, path(), QStringLiteral("kolva"), QString(), QString());
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    // Connecting fails without a message box, and OK goes on to the schema check, so the question
    // about the schema name is the only message.
    ASSERT_EQ(boxes->messages(), std::vector<std::string>{"Enter Schema Name  "})
        << "a failure other than the component's is not reported";
    EXPECT_TRUE(dialog.isVisible());

    dialog.txtSchemaName->setText(QStringLiteral("sales"));
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    EXPECT_TRUE(dialog.LoginAccepted);
    EXPECT_FALSE(dialog.isVisible());
    // LoginAccepted alone does not mean that there is a connection: here it is true while the
    // database is null.
    EXPECT_EQ(Module1::CurrentDatabase, nullptr);
    // The failure is still recorded, under a number other than the 440 that a missing database
    // file gives.
    EXPECT_NE(CurrentError::number(), 0);
    EXPECT_NE(CurrentError::number(), 440);
}

}  // namespace

namespace {

TEST_F(LoginSqlite, ASessionThatCannotBeCreatedIsFatalAtLoadAndOkStillAccepts) {
    frmLogin_2 dialog;
    // Must be set before open(), since the session is created from it at load.
    dialog.sessionProgId = "No.Such.Component";
    open(dialog);
    ASSERT_EQ(boxes->shown().size(), 1u);
    const auto& box = boxes->shown().front();
    EXPECT_EQ(box.title, "kestrivane");
    // Searching backwards from position 0 can only match at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(box.prompt.rfind("Fatal Error : ", 0), 0u) << box.prompt;
    EXPECT_NE(box.prompt.find("No.Such.Component"), std::string::npos) << box.prompt;
    EXPECT_TRUE(dialog.isVisible()) << "the dialog opens as usual";
    EXPECT_EQ(Module1::CurrentSession, nullptr);

    // Removes the box raised at load, so the check below sees only what OK shows.
    boxes->clear();
    fill(dialog, path(), QStringLiteral("kolva"), QString(), QStringLiteral("sales"));
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    EXPECT_TRUE(boxes->shown().empty());
    EXPECT_TRUE(dialog.LoginAccepted);
    EXPECT_EQ(Module1::CurrentDatabase, nullptr);
}

}  // namespace

namespace {

TEST_F(LoginSqlite, FilesThatAreNoDatabaseFilesAreRefusedSayingWhatTheyAre) {
    QTemporaryDir dir;
    // Opening a FIFO for reading normally blocks until something writes to it, so a dialog that
    // simply opened the path could hang here.
    const std::string fifo = dir.filePath(QStringLiteral("pipe.db")).toStdString();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The URI rows expect the plain path in the message: "file:" and "?mode=ro" are stripped
    // before the file is looked at and named.
    const struct {
        std::string name;
        std::string what;
    } cases[] = {
        {"/dev/zero", "/dev/zero is a character device, not a database file"},
        {"/dev/null", "/dev/null is a character device, not a database file"},
        {"file:/dev/null", "/dev/null is a character device, not a database file"},
        {fifo, fifo + " is a FIFO (named pipe), not a database file"},
        {"file:" + fifo + "?mode=ro", fifo + " is a FIFO (named pipe), not a database file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes->clear();
        frmLogin_2 dialog;
        open(dialog);
        fill(dialog, QString::fromStdString(c.name), QStringLiteral("kolva"), QString());
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        ASSERT_EQ(boxes->messages().size(), 1u);
        EXPECT_NE(boxes->messages().front().find(c.what), std::string::npos) << boxes->messages().front();
        EXPECT_FALSE(dialog.LoginAccepted);
        EXPECT_TRUE(dialog.isVisible());
    }
}

// The real message box, on the offscreen platform, answered by a timer once it shows.
struct ShownBox {
    int width = 0;
    QString text;
};

// Presses OK and returns what the message box showed. The box is modal and runs its own event loop
// inside the click, so code after the click could not close it; the timer fires in that loop and
// does. If no box appears, the text stays empty.
ShownBox okOnTheRealBox(frmLogin_2& dialog) {
    ShownBox seen;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&seen] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            // Read before accept(), while the box is still on the screen.
            seen = {box->width(), box->text()};
            box->accept();
        }
    });
    poll.start(10);
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    return seen;
}

TEST_F(LoginSqlite, AHugeDatabaseNameGetsAMessageBoxOfSensibleWidthElidedInTheMiddle) {
    // Replaces the scripted boxes from SetUp. The next test's SetUp installs scripted ones again,
    // so nothing is put back here.
    platform::installDialogs(platform::qtDialogs());
    const QString tail = QStringLiteral("-the-end");
    const struct {
        const char* what;
        QString name;
    } cases[] = {
        {"a bare name of 34,000 characters", QString(34'000, QLatin1Char('n')) + tail},
        {"a path of 1 MB", QStringLiteral("/tmp/") + QString(1 << 20, QLatin1Char('p')) + tail},
        {"a URI of 1 MB", QStringLiteral("file:") + QString(1 << 20, QLatin1Char('u')) + tail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frmLogin_2 dialog;
        open(dialog);
        fill(dialog, c.name, QStringLiteral("kolva"), QString());
        const ShownBox box = okOnTheRealBox(dialog);
        // An empty text means that the timer never found a box, and the checks below would then
        // have nothing to look at.
        ASSERT_FALSE(box.text.isEmpty()) << "no message box";
        EXPECT_TRUE(box.text.startsWith(QStringLiteral("Error: cannot open SQLite")))
            << box.text.left(80).toStdString();
        // The character is the ellipsis. Together with the limit of 2000 characters it shows that
        // a name of 34,008 characters was shortened and not merely wrapped.
        EXPECT_TRUE(box.text.contains(QChar(0x2026))) << "elided";
        EXPECT_LE(box.text.size(), 2000);
        EXPECT_LE(box.width, 640);
        EXPECT_FALSE(dialog.LoginAccepted);
    }
}

}  // namespace
