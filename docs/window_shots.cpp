// Draws the main window and a message box into PNG files, as docs/window_shots.sh asks:
//   kv_window_shots first OUT.png              the main window at its first-start size, demo tree
//   kv_window_shots big OUT.png DB TABLE       1600x1200, TABLE of DB opened, after Ctrl+End
//   kv_window_shots box OUT.png                a message box with a long failure
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <cstdio>
#include <memory>
#include <string>

#include "dbclient/db_session.h"
#include "grid/data_control.h"
#include "mainwindow/frmMain_2.h"
#include "platform/message_box.h"
#include "schema/load_schema_tree.h"
#include "state/shared_state.h"
#include "tabledata/connect_commands.h"

namespace {

// Runs the event loop in slices of 20 ms until the time is up, so that paints, timers and posted
// events are handled before a picture is taken. A plain sleep would leave the widgets undrawn.
void settle(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) QTest::qWait(20);
}

// Prints the size even when the file could not be written; the returned flag becomes the exit
// status in main.
bool save(QWidget& widget, const QString& path) {
    const bool saved = widget.grab().save(path);
    std::printf("%s: %dx%d%s\n", qPrintable(path), widget.width(), widget.height(),
                saved ? "" : " NOT SAVED");
    return saved;
}

// Session, database and object name go into the Module1 globals before the window is built, and
// the tree is loaded once the window is shown. MainWindow is a bare pointer: the caller owns the
// window through the returned unique_ptr.
std::unique_ptr<frmMain_2> signedIn(const std::string& database, const std::string& schemaObject) {
    Module1::CurrentSession = dbclient::CreateObject("VexmarInProcServer.XVexSession");
    Module1::CurrentDatabase = Module1::CurrentSession->Connect(database, "kolva/", 0);
    Module1::SchemaObjectName = schemaObject;
    auto window = std::make_unique<frmMain_2>();
    Module1::MainWindow = window.get();
    tabledata::connectCommands(*window);
    window->show();
    Module1::LoadSchemaTree();
    return window;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kestrivane"));
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) return 2;
    const QString what = args[1];
    const QString out = args[2];
    // Stays 1 when the mode is unknown, or when "big" comes without its database and table; too
    // few arguments for any mode end with 2 above.
    int status = 1;
    if (what == QLatin1String("first")) {
        auto window = signedIn("kolva", "kolva");
        window->tvTreeView->expand(window->tvTreeView->model()->index(0, 0));
        settle(500);
        status = save(*window, out) ? 0 : 1;
    } else if (what == QLatin1String("big") && args.size() >= 5) {
        auto window = signedIn(args[3].toStdString(), "main");
        settle(500);  // the placement's watch for a window manager's frame ends first
        window->resize(1600, 1200);
        window->tvTreeView->expand(window->tvTreeView->model()->index(0, 0));
        Module1::CurrentRecordSet = Module1::CurrentDatabase->OpenRecordSet(
            "select * from " + Module1::CurrentDatabase->quoteIdentifier(args[4].toStdString()), 0);
        window->VEXDC1->setBoundRecordSet(Module1::CurrentRecordSet);
        window->DBGrid1->show();
        window->VEXDC1->show();
        window->SizeControls(window->tvTreeView->width() * 15.0);
        // Ctrl+End below starts from the first cell, with the focus on the grid.
        window->DBGrid1->setCurrentIndex(window->DBGrid1->model()->index(0, 0));
        window->DBGrid1->setFocus();
        settle(300);
        QTest::keyClick(window->DBGrid1, Qt::Key_End, Qt::ControlModifier);
        // The wait goes by time alone. Nothing checks that the grid has reached its last row, so a
        // slower table would need a longer one.
        settle(8000);
        status = save(*window, out) ? 0 : 1;
    } else if (what == QLatin1String("box")) {
        // A fixed text: this mode opens no database and no main window. The long path has no
        // spaces, which puts the box's line breaking to the test.
        const QString prompt = QStringLiteral(
            "cannot commit the transaction: the connection to the server was lost (server closed the "
            "connection unexpectedly); connected again, now to 127.0.0.1:5433, and nothing of the "
            "transaction was committed: the rows of \"/home/someone/.local/share/kestrivane/archive/2026/"
            "december/quarterly-reports-with-a-very-long-folder-name/kolva-copy-of-the-demo.sqlite3\" are as "
            "they were before Begin Transcation");
        platform::PromptBox box(prompt, QStringLiteral("kestrivane"));
        // show() returns at once, so the code can go on to take the picture; nobody has to answer
        // the box.
        box.show();
        settle(300);
        status = save(box, out) ? 0 : 1;
    }
    // The window ended with its branch above, so the bare pointer is cleared. Then the record set,
    // the database and the session are let go in that order, each before the one it came from.
    Module1::MainWindow = nullptr;
    Module1::CurrentRecordSet.reset();
    Module1::CurrentDatabase.reset();
    Module1::CurrentSession.reset();
    return status;
}
