// What the login tests share: scripted boxes, a chosen default password, a clean shared state.
#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>
#include <memory>

#include "state/shared_state.h"
#include "login/default_password.h"
#include "login/frmLogin_2.h"
#include "platform/dialogs.h"

namespace logintest {

// A keyring that answers `value` once the event loop runs, as the real one does.
class GivenPassword : public login::DefaultPassword {
  public:
    explicit GivenPassword(QString value) : value_(std::move(value)) {}
    void fetch(QObject* context, std::function<void(const QString&)> done) override {
        QTimer::singleShot(0, context, [value = value_, done = std::move(done)] { done(value); });
    }

  private:
    QString value_;
};

class LoginTest : public ::testing::Test {
  protected:
    void SetUp() override {
        boxes = std::make_shared<platform::ScriptedDialogs>();
        platform::installDialogs(boxes);
        login::installDefaultPassword(std::make_shared<GivenPassword>(QString()));
        Module1::CurrentSession.reset();
        Module1::CurrentDatabase.reset();
        Module1::SchemaObjectName.clear();
    }
    void TearDown() override {
        Module1::CurrentSession.reset();
        Module1::CurrentDatabase.reset();
        Module1::SchemaObjectName.clear();
        login::installDefaultPassword(login::keyringDefaultPassword());
    }

    // Shown, active and with its default password offered, as a user first sees it.
    static void open(frmLogin_2& dialog) {
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        QCoreApplication::processEvents();
    }

    static void fill(frmLogin_2& dialog, const QString& database, const QString& user,
                     const QString& password, const QString& schema = QStringLiteral("kolva")) {
        dialog.txtDbname->setText(database);
        dialog.txtUserName->setText(user);
        dialog.txtPassword->setText(password);
        dialog.txtSchemaName->setText(schema);
    }

    std::shared_ptr<platform::ScriptedDialogs> boxes;
};

}  // namespace logintest
