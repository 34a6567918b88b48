// Start-up as the program runs it: Main shows the login modally, and a timer plays the user on it.
#pragma once

#include <QApplication>
#include <functional>

#include "app/module1_main.h"
#include "state/shared_state.h"
#include "tests/login/login_harness.h"

namespace apptest {

template <class T>
int countTopLevel() {
    int count = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<T*>(widget)) ++count;
    return count;
}

class MainTest : public logintest::LoginTest {
  protected:
    void TearDown() override {
        Module1::DestroyMainWindow();
        LoginTest::TearDown();
    }

    // Once Main's login dialog is up, `act` plays the user on it. Should the dialog still be open
    // afterwards, it is hidden so that Main cannot hang.
    void whenLoginShows(std::function<void(frmLogin_2&)> act) {
        QTimer::singleShot(0, [this, act = std::move(act)] {
            auto* dialog = qobject_cast<frmLogin_2*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no modal login dialog";
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (qobject_cast<frmLogin_2*>(widget)) widget->hide();
                return;
            }
            ++loginDialogsSeen;
            act(*dialog);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "the login dialog stayed open";
                dialog->hide();
            }
        });
    }

    int loginDialogsSeen = 0;
};

}  // namespace apptest
