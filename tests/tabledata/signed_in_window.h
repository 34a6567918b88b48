// The program's main window signed in to a database, as a sign-in leaves it: the boxes scripted,
// the shared state set, the commands wired and the window shown; all of it undone when it goes.
#pragma once

#include <QSize>
#include <functional>
#include <memory>
#include <string>

#include "dbclient/db_database.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"

namespace edittest {

class SignedInWindow {
  public:
    SignedInWindow() = default;
    SignedInWindow(const SignedInWindow&) = delete;
    SignedInWindow& operator=(const SignedInWindow&) = delete;
    ~SignedInWindow();

    // `open` runs once `dialogs` answer every box, as in a sign-in; `size`, when valid, is the
    // window's before it shows.
    void signIn(std::shared_ptr<platform::ScriptedDialogs> dialogs,
                const std::function<std::shared_ptr<dbclient::DbDatabase>()>& open, QSize size = {});
    // The Table Data command with no tree node current, `name` typed into its box.
    void openTable(const std::string& name);

    frmMain_2* get() const { return window_.get(); }
    frmMain_2* operator->() const { return window_.get(); }
    frmMain_2& operator*() const { return *window_; }

  private:
    std::shared_ptr<platform::ScriptedDialogs> dialogs_;
    std::unique_ptr<frmMain_2> window_;
};

}  // namespace edittest
