// Signing in to a server that takes the connection and never answers: the login dialog waits
// painting, shows what it waits for, and Cancel gives the user the dialog back at once.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QElapsedTimer>

#include "tests/login/login_harness.h"
#include "threaded_calls.h"
#include "wait_watch.h"

namespace {

using reliability::ThreadedCalls;
using reliability::WaitWatch;

// A socket on loopback that listens and never accepts: the kernel completes the handshake, and
// the sign-in then waits for a server that says nothing.
class SilentServer {
  public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd_, 4) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() {
        if (fd_ >= 0) ::close(fd_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    int port() const { return port_; }

  private:
    int fd_ = -1;
    int port_ = 0;
};

class ResponsiveSignIn : public logintest::LoginTest {
  protected:
    ThreadedCalls threaded;
    SilentServer server;
};

TEST_F(ResponsiveSignIn, CancelEndsASignInThatNeverAnswersAndTheDialogStays) {
    ASSERT_NE(server.port(), 0);
    const QString port = QString::number(server.port());
    frmLogin_2 dialog;
    open(dialog);
    // Its own timeout would end the wait only after a minute.
    fill(dialog, QStringLiteral("postgresql://127.0.0.1:%1/kolva?connect_timeout=60").arg(port),
         QStringLiteral("kolva"), QStringLiteral("secret"));
    QElapsedTimer clock;
    clock.start();
    {
        WaitWatch watch(WaitWatch::Press::CancelButton);
        QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
        EXPECT_TRUE(watch.pressed());
        EXPECT_EQ(watch.texts(), QStringList({"Signing in to 127.0.0.1:" + port}));
        EXPECT_GT(watch.ticks(), 20);
    }
    EXPECT_LT(clock.elapsed(), 10000);
    ASSERT_EQ(boxes->shown().size(), 1u);
    EXPECT_EQ(boxes->shown().front().prompt, "Error: cancelled by the user");
    EXPECT_EQ(boxes->shown().front().title, "kestrivane");
    EXPECT_FALSE(dialog.LoginAccepted);
    EXPECT_FALSE(Module1::CurrentDatabase);
    EXPECT_TRUE(dialog.isVisible());
}

// Left to its own timeout, the sign-in ends with one message that says why.
TEST_F(ResponsiveSignIn, ASignInThatTimesOutSaysSo) {
    ASSERT_NE(server.port(), 0);
    const QString port = QString::number(server.port());
    frmLogin_2 dialog;
    open(dialog);
    fill(dialog, QStringLiteral("postgresql://127.0.0.1:%1/kolva?connect_timeout=2").arg(port),
         QStringLiteral("kolva"), QStringLiteral("secret"));
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    ASSERT_EQ(boxes->shown().size(), 1u);
    const std::string prompt = boxes->shown().front().prompt;
    EXPECT_NE(prompt.find("port " + port.toStdString() + " failed: timeout expired"), std::string::npos)
        << prompt;
    EXPECT_FALSE(Module1::CurrentDatabase);
    EXPECT_TRUE(dialog.isVisible());
}

}  // namespace
