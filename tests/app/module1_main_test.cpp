// Start-up as the program runs it: Main shows the login modally; a timer plays the user.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTableView>
#include <QTreeView>
#include <functional>

#include "app/command_line.h"
#include "app/module1_main.h"
#include "failure/failure.h"
#include "mainwindow/frmMain_2.h"
#include "state/shared_state.h"
#include "tests/app/main_harness.h"
#include "tests/support/temp_sqlite.h"

namespace {

using apptest::countTopLevel;

// Drives Module1::Main from sign-in to main window and checks what it leaves: its return value,
// the boxes shown, the top-level windows and the rows of the schema tree. Each test queues its
// user with whenLoginShows before calling Main, because Main blocks in the modal login and the
// queued act runs from that dialog's event loop. What the act types and clicks decides whether
// Main opens Module1::MainWindow or returns false without one. The harness destroys the main
// window in TearDown, so no test inherits it.
class MainTest : public apptest::MainTest {
  protected:
    // The table has no rows: these tests need it to be found and opened, not to show data.
    testsupport::TempSqlite file{"create table emp(empno integer primary key, ename text);", "staff.db"};
};

TEST_F(MainTest, CancelEscapeAndTheCloseBoxEndTheProgramWithoutAMainWindow) {
    // Esc goes to a text box, where a user's typing would land, so the box has to let the key
    // through to the dialog.
    const std::pair<const char*, std::function<void(frmLogin_2&)>> ways[] = {
        {"Cancel", [](frmLogin_2& d) { QTest::mouseClick(d.cmdCancel, Qt::LeftButton); }},
        {"Esc", [](frmLogin_2& d) { QTest::keyClick(d.txtDbname, Qt::Key_Escape); }},
        {"close box", [](frmLogin_2& d) { d.close(); }},
    };
    for (const auto& [name, leave] : ways) {
        SCOPED_TRACE(name);
        // Queued again on every pass, since each call serves one dialog only; without it the next
        // Main would wait in a login nobody answers.
        whenLoginShows(leave);
        EXPECT_FALSE(Module1::Main());
        EXPECT_EQ(Module1::MainWindow, nullptr);
        EXPECT_EQ(countTopLevel<frmMain_2>(), 0);
        EXPECT_EQ(countTopLevel<frmLogin_2>(), 0) << "the dialog is destroyed";
    }
    // One per way of leaving. This shows that Main returned false after a real dialog, not because
    // none came up.
    EXPECT_EQ(loginDialogsSeen, 3);
    EXPECT_TRUE(boxes->shown().empty());
}

TEST_F(MainTest, AcceptedLoginOpensTheMainWindowWithTheSchemaTreeLoaded) {
    whenLoginShows([this](frmLogin_2& d) {
        fill(d, QString::fromStdString(file.path()), QStringLiteral("kolva"), QString(),
             QStringLiteral("staff"));
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    EXPECT_TRUE(Module1::Main());
    // The text after << is evaluated only when the check fails, so front() is not called on the
    // empty list of a passing run.
    EXPECT_TRUE(boxes->shown().empty()) << boxes->messages().front();

    ASSERT_NE(Module1::MainWindow, nullptr);
    EXPECT_TRUE(Module1::MainForm()->isVisible());
    EXPECT_EQ(countTopLevel<frmLogin_2>(), 0) << "the dialog is destroyed before the main window opens";
    EXPECT_EQ(countTopLevel<frmMain_2>(), 1);

    const QAbstractItemModel* tree = Module1::MainWindow->schemaTree()->model();
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->rowCount(), 1);
    const QModelIndex root = tree->index(0, 0);
    EXPECT_EQ(root.data().toString(), "staff");
    // The root alone proves little, as it stays even when the walk fails; its children show that
    // the walk ran.
    EXPECT_GT(tree->rowCount(root), 0) << "the walk added the schema's attributes";
}

TEST_F(MainTest, FailedSignInThenASuccessfulOneOpensTheMainWindowAfterOneDialog) {
    whenLoginShows([this](frmLogin_2& d) {
        // A path with no file behind it, ending in "staff.db.missing", makes the first OK fail and
        // leaves the dialog open for the second.
        fill(d, QString::fromStdString(file.path()) + QStringLiteral(".missing"), QStringLiteral("kolva"),
             QString(), QStringLiteral("staff"));
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
        // Inside the lambda a failed ASSERT leaves only the lambda; Main and the checks after it
        // still run.
        ASSERT_TRUE(d.isVisible());
        d.txtDbname->setText(QString::fromStdString(file.path()));
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    EXPECT_TRUE(Module1::Main());
    EXPECT_EQ(loginDialogsSeen, 1);
    ASSERT_EQ(boxes->messages().size(), 1u);
    // rfind with position 0 can match only at the start, so this is a starts-with test: "Error: x"
    // gives 0, while "An Error: x" gives npos.
    EXPECT_EQ(boxes->messages().front().rfind("Error: ", 0), 0u) << boxes->messages().front();
    ASSERT_NE(Module1::MainWindow, nullptr);
    EXPECT_TRUE(Module1::MainForm()->isVisible());
}

TEST_F(MainTest, MainWindowIsWiredToItsCommands) {
    whenLoginShows([this](frmLogin_2& d) {
        fill(d, QString::fromStdString(file.path()), QStringLiteral("kolva"), QString(),
             QStringLiteral("staff"));
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    ASSERT_TRUE(Module1::Main());
    ASSERT_NE(Module1::MainWindow, nullptr);
    frmMain_2& window = *Module1::MainForm();

    // View > Schema Object asks for a name and loads it as a second root.
    boxes->answer("emp");
    // The answer is queued beforehand because the input box opens and is answered inside
    // trigger().
    window.SchemaObject->trigger();
    ASSERT_EQ(boxes->shown().size(), 1u);
    EXPECT_EQ(boxes->shown().front().kind, platform::ScriptedDialogs::Shown::Kind::Input);
    // "staff" from the sign-in is row 0 and "emp" becomes row 1, the row selected below.
    EXPECT_EQ(window.tvTreeView->model()->rowCount(), 2);

    // View > Table Data with the root "emp" selected opens the table into the grid.
    window.tvTreeView->setCurrentIndex(window.tvTreeView->model()->index(1, 0));
    window.mnuTableData->trigger();
    // Still the one input box from before, so opening the table showed no box.
    EXPECT_EQ(boxes->shown().size(), 1u) << boxes->shown().back().prompt;
    EXPECT_TRUE(window.DBGrid1->isVisible());
    EXPECT_NE(Module1::CurrentRecordSet, nullptr);

    // Help > About shows a modal dialog over the main window.
    QString aboutClass;
    // Queued before the trigger, which does not return while the modal dialog is open. If no
    // dialog appears, aboutClass stays empty and the check below fails.
    QTimer::singleShot(0, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            aboutClass = QString::fromLatin1(modal->metaObject()->className());
            modal->close();
        }
    });
    window.mnuHelpAbout->trigger();
    EXPECT_EQ(aboutClass, "frmAbout");
}

TEST_F(MainTest, PrefilledLoginOpensTheDemoDatabaseInTheDataFolder) {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString demo = QDir(folder).filePath(QStringLiteral("kolva.db"));
    // A database left by an earlier run would satisfy the exists check below without this sign-in
    // having created it.
    QFile::remove(demo);
    whenLoginShows([](frmLogin_2& d) { QTest::mouseClick(d.cmdOK, Qt::LeftButton); });
    EXPECT_TRUE(Module1::Main());
    EXPECT_TRUE(boxes->shown().empty()) << boxes->messages().front();
    EXPECT_TRUE(QFileInfo::exists(demo)) << demo.toStdString();
    ASSERT_NE(Module1::MainWindow, nullptr);
    const QAbstractItemModel* tree = Module1::MainWindow->schemaTree()->model();
    ASSERT_EQ(tree->rowCount(), 1);
    EXPECT_EQ(tree->index(0, 0).data().toString(), "kolva");
    EXPECT_GT(tree->rowCount(tree->index(0, 0)), 0);
}

// Boxes whose showing fails once, for the first prompt starting with `prefix`: a failure raised
// inside a handler, which passes to the handler's caller.
class BoxFailsOnce : public platform::ScriptedDialogs {
  public:
    explicit BoxFailsOnce(std::string prefix) : prefix_(std::move(prefix)) {}
    void messageBox(const std::string& prompt, const std::string& title) override {
        // Recorded before the throw, so the box that fails is still found in messages().
        ScriptedDialogs::messageBox(prompt, title);
        if (!failed_ && prompt.rfind(prefix_, 0) == 0) {
            // Set before throwing, so a later box with the same prefix is shown normally.
            failed_ = true;
            throw Failure(7, "Out of memory while showing the box");
        }
    }

  private:
    std::string prefix_;
    bool failed_ = false;
};

TEST_F(MainTest, FailureEscapingTheTreeLoadIsFatalAndTheMainWindowStaysOpen) {
    // With no connection the walk fails, and its handler's box fails in turn.
    auto failing = std::make_shared<BoxFailsOnce>("Object variable not set");
    // From here boxes are recorded in `failing`, not in the fixture's `boxes`, so the checks below
    // read `failing`.
    platform::installDialogs(failing);
    whenLoginShows([](frmLogin_2& d) {
        // Dropped while the dialog is up and before OK is pressed, so the tree load that follows
        // has no session to use.
        Module1::CurrentSession.reset();
        d.txtSchemaName->setText(QStringLiteral("staff"));
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    EXPECT_TRUE(Module1::Main()) << "a window is still open, so the program runs on";
    ASSERT_FALSE(failing->messages().empty());
    // The first box is recorded and throws; its failure text then comes back behind "Fatal Error :
    // " in a last box, which does not match the prefix and is shown.
    EXPECT_EQ(failing->messages().back(), "Fatal Error : Out of memory while showing the box");
    EXPECT_EQ(failing->shown().back().title, "kestrivane");
    ASSERT_NE(Module1::MainWindow, nullptr);
    EXPECT_TRUE(Module1::MainForm()->isVisible());
    EXPECT_EQ(Module1::MainWindow->schemaTree()->model()->rowCount(), 1) << "the tree keeps its root";
}

}  // namespace

namespace {

// A file opened from the desktop: the login shows it with the file's own schema, and OK alone
// shows that schema's tree.
TEST_F(MainTest, AnSqliteFileFromTheCommandLineIsSignedIntoWithOkAlone) {
    const app::CommandLine line =
        app::readCommandLine({QStringLiteral("kestrivane"), QString::fromStdString(file.path())});
    ASSERT_TRUE(line.run);
    QStringList shownTexts;
    whenLoginShows([&](frmLogin_2& d) {
        // Read before the click, because the dialog is gone once Main returns.
        shownTexts = {d.txtDbname->text(), d.txtUserName->text(), d.txtSchemaName->text()};
        QTest::mouseClick(d.cmdOK, Qt::LeftButton);
    });
    EXPECT_TRUE(Module1::Main(line.defaults));
    // The file path replaces the database text and the schema becomes "main", SQLite's name for
    // the opened file; the user keeps the design text "kolva".
    EXPECT_EQ(shownTexts, QStringList({QString::fromStdString(file.path()), QStringLiteral("kolva"),
                                       QStringLiteral("main")}));
    EXPECT_TRUE(boxes->shown().empty()) << boxes->messages().front();
    ASSERT_NE(Module1::MainWindow, nullptr);
    const QAbstractItemModel* tree = Module1::MainWindow->schemaTree()->model();
    ASSERT_EQ(tree->rowCount(), 1);
    EXPECT_EQ(tree->index(0, 0).data().toString(), "main");
    EXPECT_TRUE(Module1::MainWindow->schemaTree()->isVisible()) << "the schema was found";
    EXPECT_GT(tree->rowCount(tree->index(0, 0)), 0);
}

TEST_F(MainTest, WithoutACommandLineTheLoginKeepsItsDesignTexts) {
    QStringList shownTexts;
    whenLoginShows([&](frmLogin_2& d) {
        shownTexts = {d.txtDbname->text(), d.txtUserName->text(), d.txtSchemaName->text()};
        QTest::mouseClick(d.cmdCancel, Qt::LeftButton);
    });
    // With the program name alone, the defaults must leave all three boxes untouched; Main returns
    // false because of the Cancel.
    EXPECT_FALSE(Module1::Main(app::readCommandLine({QStringLiteral("kestrivane")}).defaults));
    EXPECT_EQ(shownTexts, QStringList({"kolva", "kolva", "kolva"}));
}

}  // namespace
