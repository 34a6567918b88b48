// Signing in to the MariaDB fixture through the program's own dialog.
#include <gtest/gtest.h>

#include <QTest>

#include "failure/current_error.h"
#include "state/shared_state.h"
#include "tests/login/login_harness.h"
#include "tests/support/server_fixture.h"

namespace {

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

// Holds only a reference: the server fixture is shared and outlives each test.
class LoginMariaDb : public logintest::LoginTest {
  protected:
    const testsupport::MariaDbFixture& f = testsupport::mariadbFixture();
};

TEST_F(LoginMariaDb, RightPasswordAcceptsAndAWrongOneAsksAgainWith1017) {
    frmLogin_2 dialog;
    open(dialog);
    const QString wrong = QStringLiteral("not-") + q(f.password);
    fill(dialog, q(f.uri()), q(f.user), wrong);
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    // Must stop the test when no box was shown, since front() on an empty list is undefined.
    ASSERT_EQ(boxes->shown().size(), 1u);
    EXPECT_EQ(boxes->shown().front().prompt, "Invalid Password, try again! " + CurrentError::text());
    EXPECT_NE(CurrentError::text().find("Access denied for user 'kolva'"), std::string::npos)
        << CurrentError::text();
    EXPECT_EQ(boxes->shown().front().prompt.find(wrong.toStdString()), std::string::npos);
    EXPECT_EQ(Module1::CurrentSession->ServerErrorCode(), 1017);
    EXPECT_FALSE(dialog.LoginAccepted);
    EXPECT_EQ(Module1::CurrentDatabase, nullptr);

    // The same dialog is used again after the refusal, with only the password changed. The box
    // count staying at 1 shows that the second attempt raised no message.
    dialog.txtPassword->setText(q(f.password));
    QTest::mouseClick(dialog.cmdOK, Qt::LeftButton);
    EXPECT_EQ(boxes->shown().size(), 1u);
    EXPECT_TRUE(dialog.LoginAccepted);
    ASSERT_NE(Module1::CurrentDatabase, nullptr);
    // The code 1 is that of a table. The lookup also proves that the stored database is connected
    // and can be queried.
    EXPECT_EQ(Module1::CurrentDatabase->GetMetadata("emp")->TypeCode(), 1);
}

}  // namespace
