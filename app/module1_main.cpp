/*
 * Signs the user in and then builds the main window, which one static owner holds while the shared
 * MainWindow pointer mirrors it. Main installs a waiter if there is none and does the rest inside
 * withHandler, so a failure there ends in a message box. Its result tells main() whether to enter
 * the event loop, and DestroyMainWindow follows in either case.
 */
#include "app/module1_main.h"

#include <QApplication>
#include <QStandardPaths>
#include <QWidget>
#include <memory>

#include "app/wiring.h"
#include "dbclient/sqlite/sqlite_connect.h"
#include "dbclient/threaded/waiter.h"
#include "failure/current_error.h"
#include "login/frmLogin_2.h"
#include "mainwindow/frmMain_2.h"
#include "platform/app_title.h"
#include "platform/dialogs.h"
#include "schema/load_schema_tree.h"
#include "state/shared_state.h"
#include "waiting/event_loop_waiter.h"

namespace Module1 {

namespace {

// Left filled, this static would delete the window only at process exit, after main()'s
// application object is gone.
std::unique_ptr<frmMain_2>& mainWindowOwner() {
    static std::unique_ptr<frmMain_2> owner;
    return owner;
}

void createMainWindow() {
    auto& owner = mainWindowOwner();
    owner = std::make_unique<frmMain_2>(nullptr);
    MainWindow = owner.get();
    // Should the window delete itself (delete-on-close), nobody may delete it a second time.
    QObject::connect(owner.get(), &QObject::destroyed, [] {
        // On reset() the owner is already null here; when the window deletes itself, the owner
        // still points to it and must let go without deleting.
        if (mainWindowOwner()) (void)mainWindowOwner().release();
        MainWindow = nullptr;
    });
}

bool anyWindowOpen() {
    for (const QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible()) return true;
    return false;
}

}  // namespace

bool Main(const login::LoginDefaults& defaults) {
    // From here on every connection has a worker thread, and the windows wait for it painting.
    if (!dbclient::threaded::installedWaiter())
        dbclient::threaded::installWaiter(std::make_shared<EventLoopWaiter>());
    bool runEventLoop = false;
    withHandler(
        [&] {
            dbclient::sqlite::setDataFolder(
                QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString());

            auto login = std::make_unique<frmLogin_2>();
            login->applyDefaults(defaults);
            login->exec();
            if (!login->LoginAccepted) return;
            login.reset();

            createMainWindow();
            frmMain_2& window = *mainWindowOwner();
            window.show();
            wireMainWindow(window);
            LoadSchemaTree();
            runEventLoop = true;
        },
        [&] {
            platform::dialogs().messageBox("Fatal Error : " + CurrentError::text(), kApplicationTitle);
            // An error from LoadSchemaTree comes after show(), so a main window still visible
            // keeps the program running.
            runEventLoop = anyWindowOpen();
        });
    return runEventLoop;
}

frmMain_2* MainForm() {
    return mainWindowOwner().get();
}

void DestroyMainWindow() {
    mainWindowOwner().reset();
    MainWindow = nullptr;
}

}  // namespace Module1
