// Signing in to the real PostgreSQL server of the test fixture through the dialog.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>

#include "failure/current_error.h"
#include "login_harness.h"
#include "tests/support/server_fixture.h"

namespace {

using logintest::LoginTest;

// The fixture keeps its values as std::string, while the dialog's boxes take QString; the bytes
// are read as UTF-8.
QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// A loopback port on which nothing listens: bound by the system, then let go.
int closedLoopbackPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    // Zeroing the address leaves the port at 0, which asks the system to pick a free one.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // After bind has taken a port, getsockname writes the chosen number back into the same
    // address, in network byte order, hence ntohs.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    // Stays 0 if a call above failed, and the test that uses the port asserts that it is not 0.
    return port;
}

class LoginPostgres : public LoginTest {
  protected:
    // Bound while the test object is constructed, so the server's details are there before SetUp
    // runs.
    const testsupport::PgFixture& pg = testsupport::pgFixture();
};

TEST_F(LoginPostgres, RightPasswordConnectsAndAccepts) {
    frmLogin_2 dialog;
    open(dialog);
    // The database box takes a whole connection URI. The schema is given because fill would
    // otherwise enter "kolva".
    fill(dialog, q(pg.uri()), q(pg.user), q(pg.password), QStringLiteral("public"));
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    // The streamed message is evaluated only when the check fails, so front is not called on an
    // empty list.
    EXPECT_TRUE(boxes->shown().empty()) << boxes->messages().front();
    EXPECT_TRUE(dialog.LoginAccepted);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_NE(Module1::CurrentDatabase, nullptr);
    // Looking up a table shows that the connection can be used, beyond the dialog having accepted
    // it.
    EXPECT_NE(Module1::CurrentDatabase->GetMetadata("emp"), nullptr);
}

TEST_F(LoginPostgres, WrongPasswordAsksAgainWithTheServersTextAndThePasswordSelected) {
    frmLogin_2 dialog;
    open(dialog);
    // The prefix makes the password differ from the right one whatever that is.
    const QString wrong = QStringLiteral("not-") + q(pg.password);
    fill(dialog, q(pg.uri()), q(pg.user), wrong);
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);

    ASSERT_EQ(boxes->shown().size(), 1u);
    const auto& box = boxes->shown().front();
    EXPECT_EQ(box.title, "Login");
    EXPECT_EQ(box.prompt, "Invalid Password, try again! " + CurrentError::text());
    EXPECT_NE(CurrentError::text().find("password authentication failed"), std::string::npos)
        << CurrentError::text();
    EXPECT_EQ(box.prompt.find(wrong.toStdString()), std::string::npos) << "the password is never shown";
    // The session outlives the refused attempt and keeps its error code, while CurrentDatabase
    // stays null.
    EXPECT_EQ(Module1::CurrentSession->ServerErrorCode(), 1017);

    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.LoginAccepted);
    EXPECT_EQ(Module1::CurrentDatabase, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), dialog.txtPassword);
    EXPECT_EQ(dialog.txtPassword->selectionStart(), 0);
    EXPECT_EQ(dialog.txtPassword->selectedText(), wrong);

    // Typing replaces the selected password, and the next attempt signs in.
    QTest::keyClicks(dialog.txtPassword, q(pg.password));
    EXPECT_EQ(dialog.txtPassword->text(), q(pg.password));
    // This time Return in the password box takes the place of a click on OK.
    QTest::keyClick(dialog.txtPassword, Qt::Key_Return);
    // The list was not cleared, so a count still at 1 means that the second attempt showed no box.
    EXPECT_EQ(boxes->shown().size(), 1u);
    EXPECT_TRUE(dialog.LoginAccepted);
    EXPECT_NE(Module1::CurrentDatabase, nullptr);
}

TEST_F(LoginPostgres, ServerThatIsNotRunningIsAnErrorNotAPasswordQuestion) {
    const int closedPort = closedLoopbackPort();
    ASSERT_NE(closedPort, 0);
    frmLogin_2 dialog;
    open(dialog);
    const QString uri = QStringLiteral("postgresql://127.0.0.1:%1/kolva").arg(closedPort);
    fill(dialog, uri, q(pg.user), q(pg.password));
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);

    ASSERT_EQ(boxes->shown().size(), 1u);
    const auto& box = boxes->shown().front();
    // The title and the "Error: " prefix set this failure apart from a refused password, whose box
    // is titled "Login".
    EXPECT_EQ(box.title, "kestrivane");
    EXPECT_EQ(box.prompt, "Error: " + CurrentError::text());
    // Finding the port in the text ties the message to this attempt.
    EXPECT_NE(box.prompt.find(std::to_string(closedPort)), std::string::npos) << box.prompt;
    EXPECT_EQ(box.prompt.find(pg.password), std::string::npos);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.LoginAccepted);
}

struct TrimCase {
    const char* name;
    // Spaces to put before and after the right user name and password; an empty string adds none.
    std::string userBefore, userAfter, passwordBefore, passwordAfter;
    bool signsIn;
};

// User name and password are joined with a slash and only the ends of the whole are trimmed.
// Spaces before the user name or after the password therefore vanish, while those next to the
// slash stay and make the login wrong.
TEST_F(LoginPostgres, SpacesAroundTheWholeConnectStringAreDroppedThoseBesideTheSlashReachTheServer) {
    const TrimCase cases[] = {
        {"leading spaces of the user name", "   ", "", "", "", true},
        {"trailing spaces of the password", "", "", "", "   ", true},
        {"both", "  ", "", "", "  ", true},
        {"trailing spaces of the user name", "", "  ", "", "", false},
        {"leading spaces of the password", "", "", "  ", "", false},
    };
    for (const TrimCase& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole loop, so each case clears what the one before left.
        // Otherwise the database from the third case, which signs in, would still be set in the
        // fourth, which expects none.
        boxes->clear();
        Module1::CurrentDatabase.reset();
        frmLogin_2 dialog;
        open(dialog);
        fill(dialog, q(pg.uri()), q(c.userBefore + pg.user + c.userAfter),
             q(c.passwordBefore + pg.password + c.passwordAfter));
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        EXPECT_EQ(dialog.LoginAccepted, c.signsIn);
        EXPECT_EQ(Module1::CurrentDatabase != nullptr, c.signsIn);
        if (c.signsIn) {
            EXPECT_TRUE(boxes->shown().empty());
        } else {
            ASSERT_EQ(boxes->shown().size(), 1u);
            // This title means that the server was reached and turned the login down.
            EXPECT_EQ(boxes->shown().front().title, "Login") << boxes->shown().front().prompt;
        }
    }
}

}  // namespace

namespace {

// A keyring that answers only after `delay` ms (never, when negative).
class SlowPassword : public login::DefaultPassword {
  public:
    SlowPassword(QString value, int delay) : value_(std::move(value)), delay_(delay) {}
    void fetch(QObject* context, std::function<void(const QString&)> done) override {
        // With a negative delay the callback is dropped uncalled. Otherwise the timer belongs to
        // the context, and Qt does not run the callback once that is destroyed.
        if (delay_ >= 0)
            QTimer::singleShot(delay_, context, [value = value_, done = std::move(done)] { done(value); });
    }

  private:
    QString value_;
    int delay_;
};

TEST_F(LoginPostgres, OkPressedBeforeTheKeyringAnswersWaitsForItsPassword) {
    login::installDefaultPassword(std::make_shared<SlowPassword>(q(pg.password), 400));
    frmLogin_2 dialog;
    // Shown directly instead of through open, which would run the event loop and use up part of
    // the 400 ms.
    dialog.show();
    // At once, as a user who presses Enter the moment the dialog appears.
    fill(dialog, q(pg.uri()), q(pg.user), QString(), QStringLiteral("public"));
    // The empty password came from fill and not from the user, so the box must count as unedited
    // for the keyring's answer to go in.
    dialog.txtPassword->setModified(false);
    // The click returns only after the wait and the sign-in are over, so the checks below need no
    // waiting of their own.
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    EXPECT_TRUE(boxes->shown().empty()) << boxes->messages().front();
    EXPECT_TRUE(dialog.LoginAccepted);
    EXPECT_EQ(dialog.txtPassword->text(), q(pg.password));
}

TEST_F(LoginPostgres, AKeyringThatNeverAnswersHoldsOkUpOnlyAWhileAndSaysNothing) {
    login::installDefaultPassword(std::make_shared<SlowPassword>(q(pg.password), -1));
    frmLogin_2 dialog;
    dialog.show();
    // The right password is entered here because the keyring will not supply it.
    fill(dialog, q(pg.uri()), q(pg.user), q(pg.password), QStringLiteral("public"));
    // No time is measured: that the click returns at all shows that the wait has an end.
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    EXPECT_TRUE(boxes->shown().empty()) << boxes->messages().front();
    EXPECT_TRUE(dialog.LoginAccepted);
}

}  // namespace
