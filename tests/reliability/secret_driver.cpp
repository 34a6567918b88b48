// The program as a user runs it, steered from inside: the real start-up signs in through the login
// dialog (a wrong password first, then the right one, read from standard input), opens a table
// from the tree and closes the main window. Every box is printed, so that whoever runs this sees
// everything the program would have shown.
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>

#include "app/module1_main.h"
#include "grid/data_control.h"
#include "grid/record_set_model.h"
#include "login/frmLogin_2.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "schema/node_store.h"
#include "schema/tree_store.h"
#include "state/shared_state.h"

namespace {

// Runs one scripted session and reports it as printed lines and an exit code, which
// secrets_test.cpp reads. main queues signIn before calling Module1::Main, so the typing and
// clicking happen inside the start-up's own event loop. Once Main returns true, the rest works
// directly on the main window's tree, menus and grid.
class PrintedDialogs : public platform::Dialogs {
  public:
    void messageBox(const std::string& prompt, const std::string& title) override {
        std::cout << "box: " << title << ": " << prompt << std::endl;
    }
    // Ignores the offered default and answers with an empty string, so no input box waits for a
    // person.
    std::string inputBox(const std::string& prompt, const std::string& title, const std::string&) override {
        std::cout << "input box: " << title << ": " << prompt << std::endl;
        return {};
    }
};

frmLogin_2* findLogin() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* login = qobject_cast<frmLogin_2*>(widget); login && login->isVisible()) return login;
    return nullptr;
}

// Tries again every 10 ms until the dialog is visible. The lambda copies the three strings,
// because the caller's may be gone when the timer fires.
void signIn(const std::string& database, const std::string& user, const std::string& password) {
    frmLogin_2* login = findLogin();
    if (!login) {
        QTimer::singleShot(10, [=] { signIn(database, user, password); });
        return;
    }
    login->txtDbname->setText(QString::fromStdString(database));
    login->txtUserName->setText(QString::fromStdString(user));
    login->txtSchemaName->setText(QStringLiteral("public"));
    // The suffix makes the first try differ from any real password: "abc" is sent as "abc-wrong".
    login->txtPassword->setText(QString::fromStdString(password + "-wrong"));
    QTest::mouseClick(login->cmdOK, Qt::LeftButton);
    std::cout << "after the wrong password the dialog is " << (login->isVisible() ? "open" : "closed")
              << std::endl;
    // Only the password is typed again; the second click relies on the other three fields keeping
    // their text.
    login->txtPassword->setText(QString::fromStdString(password));
    QTest::mouseClick(login->cmdOK, Qt::LeftButton);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: secret_driver DATABASE USER < password\n";
        return 2;
    }
    std::string password;
    // getline drops the line end, which would otherwise count as part of the password.
    std::getline(std::cin, password);

    QApplication app(argc, argv);
    QApplication::setApplicationName("kestrivane");
    QApplication::setOrganizationName("kestrivane");
    // Must come before Main, or the boxes shown during sign-in would not be printed.
    platform::installDialogs(std::make_shared<PrintedDialogs>());

    QTimer::singleShot(0, [database = std::string(argv[1]), user = std::string(argv[2]), password] {
        signIn(database, user, password);
    });
    if (!Module1::Main()) {
        std::cout << "the program ended at sign-in" << std::endl;
        return 1;
    }
    frmMain_2& window = *Module1::MainForm();
    schema::NodeStore& store = schema::treeStore(window);
    // Searches all levels from the first root and stops at one hit, so the list holds zero or one
    // index. The label must match exactly, including its three spaces.
    const QModelIndexList found =
        store.match(store.index(0, 0), Qt::DisplayRole, QStringLiteral("emp   (Table)"), 1,
                    Qt::MatchExactly | Qt::MatchRecursive | Qt::MatchWrap);
    std::cout << "tree roots: " << store.rowCount() << std::endl;
    if (found.size() == 1) {
        window.tvTreeView->setCurrentIndex(found.front());
        window.mnuTableData->trigger();
        QCoreApplication::processEvents();
        std::cout << "table rows shown: " << window.VEXDC1->model()->rowCount() << std::endl;
    }
    window.mnuFileClose->trigger();
    QCoreApplication::processEvents();
    // A main form that is gone and one that is merely hidden both print "closed".
    std::cout << "main window "
              << (Module1::MainForm() && Module1::MainForm()->isVisible() ? "open" : "closed") << std::endl;
    // Released here, window first, while the QApplication still exists.
    Module1::DestroyMainWindow();
    Module1::CurrentRecordSet.reset();
    Module1::CurrentDatabase.reset();
    Module1::CurrentSession.reset();
    return 0;
}
