// File > Open Database… over each backend: the login again, the row's edits written before leaving,
// no switch while a transaction is open, Cancel keeping everything.
#include <QAction>
#include <QLineEdit>
#include <QTableView>
#include <QTreeView>

#include "state/shared_state.h"
#include "tests/opening/opening_support.h"
#include "tests/support/server_fixture.h"
#include "tests/support/temp_sqlite.h"
#include "tests/tabledata/edit_backends.h"

namespace {

using edittest::Kind;

// What a user types into the login dialog to reach the backend's test database.
struct SignInText {
    // signInText() fills these by position, and all four are strings, so a changed order would
    // still compile and put the values in the wrong boxes.
    std::string database, user, password, schema;
};

// Each test runs once for each backend, with that backend's table already open in the grid. A test
// queues its part in the login with whenLoginShows, triggers File > Open Database and then
// compares Module1's shared state, the tree, the grid and the stored rows with what they were. The
// queueing has to come first, because trigger() returns only after the modal dialog has closed.
class OpenDatabaseTest : public openingtest::OpeningTest, public ::testing::WithParamInterface<Kind> {
  protected:
    void SetUp() override {
        backend = edittest::makeBackend(GetParam());
        Module1::CurrentDatabase = backend->open();
        on.show("");
        signedInTo = signInText();
        // The connection was put in place without the login dialog, so the sign-in that the dialog
        // offers again has to be recorded by hand.
        login::setCurrentSignIn(
            {QString::fromStdString(signedInTo.database), QString::fromStdString(signedInTo.user)});
        Module1::SchemaObjectName = signedInTo.schema;
        opening::connectCommands(*on.window);
        on.type(backend->name("t"));
        ASSERT_TRUE(on.window->DBGrid1->isVisible());
    }

    SignInText signInText() const {
        switch (GetParam()) {
            case Kind::Sqlite:
                // SQLite is asked for the path of its own main file, which is what a user would
                // type. It has no user or password, so those stay empty.
                return {backend->scalar("select file from pragma_database_list where name = 'main'"), "", "",
                        "main"};
            case Kind::Postgres: {
                const auto& f = testsupport::pgFixture();
                return {f.uri(), f.user, f.password, "kv_edits"};
            }
            case Kind::MariaDb: {
                const auto& f = testsupport::mariadbFixture();
                return {f.uri(), f.user, f.password, "kv_edits"};
            }
        }
        return {};
    }

    std::unique_ptr<edittest::EditBackend> backend;
    SignInText signedInTo;
    // The database to switch to is SQLite for every backend, so the server runs also change from
    // one kind of database to another.
    testsupport::TempSqlite other{"create table other_t(a integer primary key, b text);", "other.db"};
};

TEST_P(OpenDatabaseTest, TheLoginComesBackFilledAndOkShowsTheOtherDatabaseAfterWritingTheRow) {
    ASSERT_TRUE(on.edit(0, 1, "edited before leaving"));
    // Holding the old database keeps it alive, so a new one can't be given the same address and
    // the comparison below is reliable.
    const std::shared_ptr<dbclient::DbDatabase> before = Module1::CurrentDatabase;

    whenLoginShows([&](frmLogin_2& d) {
        EXPECT_EQ(d.txtDbname->text().toStdString(), signedInTo.database);
        EXPECT_EQ(d.txtUserName->text().toStdString(), signedInTo.user);
        EXPECT_EQ(d.txtPassword->text(), "") << "never the password";
        EXPECT_EQ(d.txtSchemaName->text().toStdString(), signedInTo.schema);
        fill(d, other.path(), "", "", "main");
        d.cmdOK->click();
    });
    on.window->findChild<QAction*>("mnuFileOpenDatabase")->trigger();

    EXPECT_EQ(loginsShown, 1);
    EXPECT_TRUE(on.dialogs->messages().empty()) << on.dialogs->messages().front();
    // The row is read through the backend and not through the window, which by now shows the other
    // database.
    EXPECT_EQ(backend->scalar("select txt from " + backend->name("t") + " where id = 1"),
              "edited before leaving");
    EXPECT_NE(Module1::CurrentDatabase, before);
    EXPECT_EQ(Module1::SchemaObjectName, "main");
    EXPECT_EQ(rootText(), "main");
    EXPECT_TRUE(on.has("other_t   (Table)")) << "the new database's tree, loaded as at start";
    EXPECT_FALSE(on.has("t   (Table)")) << "the old tree is gone";
    EXPECT_FALSE(on.window->DBGrid1->isVisible()) << "the old connection's rows are not shown";

    // And back again, signing in with the password typed.
    whenLoginShows([&](frmLogin_2& d) {
        fill(d, signedInTo.database, signedInTo.user, signedInTo.password, signedInTo.schema);
        d.cmdOK->click();
    });
    on.window->findChild<QAction*>("mnuFileOpenDatabase")->trigger();
    EXPECT_EQ(loginsShown, 2);
    EXPECT_EQ(rootText(), signedInTo.schema);
    on.type(backend->name("t"));
    // The row now comes over a new connection, so the edit had really been stored before the
    // window left.
    EXPECT_EQ(on.column(1).front(), "edited before leaving");
}

TEST_P(OpenDatabaseTest, AnOpenTransactionKeepsTheWindowWhereItIsUntilItEnds) {
    on.press(on.window->CMD_Sub);
    ASSERT_TRUE(on.dialogs->messages().empty()) << on.dialogs->messages().front();
    ASSERT_TRUE(on.edit(0, 1, "inside"));
    // The edit is written inside the transaction, so there is something that leaving would put at
    // stake and that the rollback below can undo.
    on.press(on.window->CMD_upd);
    const std::shared_ptr<dbclient::DbDatabase> before = Module1::CurrentDatabase;

    on.window->findChild<QAction*>("mnuFileOpenDatabase")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(loginsShown, 0) << "no login while the transaction is open";
    ASSERT_EQ(on.dialogs->messages().size(), 1u);
    EXPECT_NE(on.dialogs->messages().front().find("commit or roll back first"), std::string::npos)
        << on.dialogs->messages().front();
    EXPECT_EQ(Module1::CurrentDatabase, before);
    EXPECT_TRUE(on.window->DBGrid1->isVisible());

    on.press(on.window->Cmd_RBK);
    // The row has its first text again, so the rollback and not the refused command ended the
    // transaction. The same command goes through from here on.
    EXPECT_EQ(backend->scalar("select txt from " + backend->name("t") + " where id = 1"), "one");
    whenLoginShows([&](frmLogin_2& d) {
        fill(d, other.path(), "", "", "main");
        d.cmdOK->click();
    });
    on.window->findChild<QAction*>("mnuFileOpenDatabase")->trigger();
    EXPECT_EQ(loginsShown, 1);
    EXPECT_EQ(rootText(), "main");
}

TEST_P(OpenDatabaseTest, CancelKeepsTheConnectionTheTreeAndTheRows) {
    const std::shared_ptr<dbclient::DbDatabase> before = Module1::CurrentDatabase;
    const std::shared_ptr<dbclient::DbSession> session = Module1::CurrentSession;
    const int nodes = on.nodeCount();
    const QStringList rows = on.column(1);

    // A connection made with the schema object left empty is dropped by Cancel too.
    whenLoginShows([&](frmLogin_2& d) {
        fill(d, other.path(), "", "", "");
        // With the schema object empty, OK reports it and leaves the dialog open, so Cancel can be
        // clicked on the same dialog. By then a connection to the other file has been made, and it
        // must not replace the current one.
        d.cmdOK->click();
        d.cmdCancel->click();
    });
    on.window->findChild<QAction*>("mnuFileOpenDatabase")->trigger();

    EXPECT_EQ(loginsShown, 1);
    EXPECT_EQ(on.dialogs->messages(), std::vector<std::string>{"Enter Schema Name  "});
    // The pointers themselves are compared: Cancel must leave the very same database and session,
    // not new ones to the same place.
    EXPECT_EQ(Module1::CurrentDatabase, before);
    EXPECT_EQ(Module1::CurrentSession, session);
    EXPECT_EQ(Module1::SchemaObjectName, signedInTo.schema);
    EXPECT_EQ(on.nodeCount(), nodes);
    EXPECT_TRUE(on.window->DBGrid1->isVisible());
    EXPECT_EQ(on.column(1), rows);
    on.press(on.window->CMD_Ref);
    EXPECT_EQ(on.column(1), rows) << "the kept connection still works";
}

// GoogleTest builds the test names from these, so kindName must give a different name, of letters,
// digits or underscores, for each kind.
INSTANTIATE_TEST_SUITE_P(Backends, OpenDatabaseTest,
                         ::testing::Values(Kind::Sqlite, Kind::Postgres, Kind::MariaDb),
                         [](const auto& info) { return edittest::kindName(info.param); });

}  // namespace
