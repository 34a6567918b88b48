// A signed-in main window with the commands that open another database, and a user who plays the
// login dialog once it shows.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "login/default_password.h"
#include "login/frmLogin_2.h"
#include "login/recent_databases.h"
#include "mainwindow/frmMain_2.h"
#include "opening/connect_commands.h"
#include "tests/login/login_harness.h"
#include "tests/support/signed_in_window.h"

namespace openingtest {

class OpeningTest : public ::testing::Test {
  protected:
    OpeningTest() { login::installDefaultPassword(std::make_shared<logintest::GivenPassword>(QString())); }
    ~OpeningTest() override { login::installDefaultPassword(login::keyringDefaultPassword()); }

    // Signs in to `database` as `user` the way the login dialog does, then shows the window.
    void signIn(const std::string& database, const std::string& schemaObject, const std::string& user = {},
                const std::string& password = {}) {
        on.signIn(database, schemaObject, user + "/" + password);
        login::setCurrentSignIn({QString::fromStdString(database), QString::fromStdString(user)});
        opening::connectCommands(*on.window);
    }

    // Once the modal login dialog is up, `act` plays the user on it; a dialog left open is cancelled
    // so that the test goes on.
    void whenLoginShows(std::function<void(frmLogin_2&)> act) {
        QTimer::singleShot(0, [this, act = std::move(act)] {
            auto* dialog = qobject_cast<frmLogin_2*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no modal login dialog";
                return;
            }
            ++loginsShown;
            act(*dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the login dialog stayed open";
                dialog->cmdCancel->click();
            }
        });
    }

    static void fill(frmLogin_2& d, const std::string& database, const std::string& user,
                     const std::string& password, const std::string& schema) {
        d.txtDbname->setText(QString::fromStdString(database));
        d.txtUserName->setText(QString::fromStdString(user));
        d.txtPassword->setText(QString::fromStdString(password));
        d.txtSchemaName->setText(QString::fromStdString(schema));
    }

    std::string rootText() {
        const QAbstractItemModel* tree = on.window->tvTreeView->model();
        return tree && tree->rowCount() > 0 ? tree->index(0, 0).data().toString().toStdString()
                                            : std::string();
    }

    testsupport::SignedInWindow on;
    int loginsShown = 0;
};

}  // namespace openingtest
