/*
 * Switches the window to another database by one of two routes. Server databases go through the
 * login dialog in signInAgain, while SQLite files are connected directly in openFile; openRecent
 * picks the route from the stored entry. Both first ask readyToLeave and finish with
 * showSignedInDatabase, and both work on the shared session, database and schema object in
 * Module1. If the switch fails or is cancelled, the database in use stays the current one.
 */
#include "opening/open_database.h"

#include <QFileDialog>
#include <QFileInfo>
#include <memory>

#include "dbclient/db_session.h"
#include "failure/current_error.h"
#include "login/frmLogin_2.h"
#include "login/login_defaults.h"
#include "mainwindow/frmMain_2.h"
#include "opening/switch_database.h"
#include "platform/app_title.h"
#include "platform/dialogs.h"
#include "state/shared_state.h"

namespace opening {

namespace {

QString askForFile(frmMain_2& window) {
    return QFileDialog::getOpenFileName(&window, QStringLiteral("Open File"), QString(),
                                        QStringLiteral("SQLite files (*.db *.sqlite *.sqlite3 *.db3);;"
                                                       "All files (*)"));
}

// Built on first use and returned by reference, so installFileChooser can replace it in place.
FileChooser& fileChooser() {
    static FileChooser chooser = &askForFile;
    return chooser;
}

// The current sign-in is set outside the try, so it is already in place when storing the list
// fails.
void remember(const login::RecentDatabase& signIn) {
    login::setCurrentSignIn(signIn);
    try {
        login::rememberDatabase(signIn.database, signIn.userName);
    } catch (const Failure&) {
        // The list only saves typing; a store that cannot be written must not stand in the way.
    }
}

void signInAgain(frmMain_2& window, const login::LoginDefaults& filled) {
    if (!readyToLeave(window)) return;
    // The dialog connects and stores as at start; Cancel must find everything as it was.
    const std::shared_ptr<dbclient::DbSession> session = Module1::CurrentSession;
    // This extra reference also keeps the old connection alive while the dialog may put another in
    // its place.
    const std::shared_ptr<dbclient::DbDatabase> database = Module1::CurrentDatabase;
    const std::string schemaObject = Module1::SchemaObjectName;
    bool accepted = false;
    {
        // The inner scope destroys the dialog before the window is rebuilt; only the accepted flag
        // outlives it.
        frmLogin_2 login(&window);
        login.applyDefaults(filled);
        login.exec();
        accepted = login.LoginAccepted;
    }
    if (!accepted) {
        Module1::CurrentSession = session;
        Module1::CurrentDatabase = database;
        Module1::SchemaObjectName = schemaObject;
        return;
    }
    showSignedInDatabase(window);
}

}  // namespace

// An empty chooser brings back the real file dialog.
void installFileChooser(FileChooser chooser) {
    fileChooser() = chooser ? std::move(chooser) : FileChooser(&askForFile);
}

void OpenDatabase_Click(frmMain_2& window) {
    const login::RecentDatabase current = login::currentSignIn();
    login::LoginDefaults filled;
    // With nothing signed in, the database and user name keep the initial values of LoginDefaults.
    if (!current.database.isEmpty()) {
        filled.database = current.database;
        filled.userName = current.userName;
    }
    filled.schemaObject = QString::fromStdString(Module1::SchemaObjectName);
    signInAgain(window, filled);
}

void OpenFile_Click(frmMain_2& window) {
    const QString path = fileChooser()(window);
    if (!path.isEmpty()) openFile(window, path);
}

void openFile(frmMain_2& window, const QString& path) {
    if (!readyToLeave(window)) return;
    // Set as the last step of the guarded block, so a failure anywhere before it leaves this false
    // and the window is not touched.
    bool opened = false;
    withHandler(
        [&] {
            if (!Module1::CurrentSession)
                Module1::CurrentSession = dbclient::CreateObject("VexmarInProcServer.XVexSession");
            // A SQLite file has no sign-in: the user name is kept for the list only.
            std::shared_ptr<dbclient::DbDatabase> database =
                Module1::CurrentSession->Connect(path.toStdString(), "/", 0);
            // Assigned only after Connect has returned, so a file that fails to open leaves the
            // previous database current.
            Module1::CurrentDatabase = std::move(database);
            Module1::SchemaObjectName = "main";
            opened = true;
        },
        [] { platform::dialogs().messageBox("Error: " + CurrentError::text(), kApplicationTitle); });
    if (!opened) return;
    // Carrying the user name over lets a later Open Database still offer it in the login dialog.
    remember({path, login::currentSignIn().userName});
    showSignedInDatabase(window);
}

void openRecent(frmMain_2& window, const login::RecentDatabase& entry) {
    const QString file = login::sqliteFileOf(entry.database);
    if (!file.isEmpty()) {
        // A directory at that path counts as gone too. This check comes before readyToLeave, so a
        // missing file causes no writing of the current row.
        if (!QFileInfo(file).isFile()) {
            platform::dialogs().messageBox(file.toStdString() +
                                           " no longer exists; it is taken off the recent databases.");
            withHandler([&] { login::forgetDatabase(entry); },
                        [] { platform::dialogs().messageBox(CurrentError::text()); });
            return;
        }
        openFile(window, file);
        return;
    }
    login::LoginDefaults filled;
    filled.database = entry.database;
    filled.userName = entry.userName;
    filled.schemaObject = QString::fromStdString(Module1::SchemaObjectName);
    signInAgain(window, filled);
}

}  // namespace opening
