// The recent databases (never a password kept), a dropped file, and File > Open File….
#include <QAction>
#include <QCompleter>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSettings>
#include <QStringListModel>
#include <QTableView>
#include <QTreeView>
#include <QUrl>

#include "opening/open_database.h"
#include "state/shared_state.h"
#include "tests/opening/opening_support.h"
#include "tests/support/server_fixture.h"
#include "tests/support/temp_sqlite.h"

namespace {

// The raw bytes are read, and not the values through QSettings, so that a password would be found
// under whatever key it was stored. A file that can't be opened gives an empty array.
QByteArray settingsFile() {
    QFile file(QSettings(QSettings::IniFormat, QSettings::UserScope, "kestrivane", "kestrivane").fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Drops `path` on `target` as a file manager would: the drag enters, then the drop.
bool drop(QWidget& target, const QString& path) {
    // Both events only point to this data, so it has to live until the second one has been
    // handled.
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at = target.rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &enter);
    // A drop follows only where the entering drag was accepted, so a refusal ends it here as it
    // would for a user.
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&target, &dropped);
    return dropped.isAccepted();
}

QStringList recentMenuTexts(frmMain_2& window) {
    auto* menu = window.findChild<QMenu*>("mnuFileRecent");
    if (!menu) return {QStringLiteral("no menu")};
    // The menu fills its entries when it is about to show, and emitting the signal does that
    // without opening it. Tests that trigger an entry call this first, so that actions() matches
    // the stored list.
    emit menu->aboutToShow();
    QStringList texts;
    for (const QAction* item : menu->actions()) texts << item->text();
    return texts;
}

// Every test begins with an empty list and the window on the first file; the sign-in in SetUp
// doesn't add to the list. Databases then get into it through the login, a drop, the file chooser
// or rememberDatabase. The tests read it back as recentDatabases(), as the menu's entries or as
// the raw settings file.
class RecentTest : public openingtest::OpeningTest {
  protected:
    void SetUp() override {
        QSettings(QSettings::IniFormat, QSettings::UserScope, "kestrivane", "kestrivane").clear();
        signIn(first.path(), "main");
    }
    // A chooser installed by a test refers to that test's local variables, so it must be gone
    // before the next test runs.
    void TearDown() override { opening::installFileChooser(nullptr); }

    testsupport::TempSqlite first{"create table first_t(a integer primary key);", "first.db"};
    testsupport::TempSqlite second{"create table second_t(a integer primary key);", "second.db"};
};

TEST_F(RecentTest, SignInsThroughTheLoginAreKeptWithoutTheirPasswords) {
    const auto& f = testsupport::pgFixture();
    ASSERT_GE(f.password.size(), 4u) << "a password the search can find";
    const std::string where = f.host + ":" + std::to_string(f.port) + "/" + f.dbname;
    // PostgreSQL takes a URI or a list of key=value pairs, and the password stands inside both
    // texts as well as in the password box.
    const std::string typed[] = {
        "postgresql://" + f.user + ":" + f.password + "@" + where,
        "host=" + f.host + " port=" + std::to_string(f.port) + " password=" + f.password +
            " dbname=" + f.dbname,
    };
    for (const std::string& database : typed) {
        whenLoginShows([&](frmLogin_2& d) {
            fill(d, database, f.user, f.password, "public");
            d.cmdOK->click();
        });
        on.window->findChild<QAction*>("mnuFileOpenDatabase")->trigger();
        ASSERT_TRUE(on.dialogs->messages().empty()) << on.dialogs->messages().front();
        EXPECT_EQ(rootText(), "public");
    }
    EXPECT_EQ(loginsShown, 2);

    const QByteArray stored = settingsFile();
    ASSERT_FALSE(stored.isEmpty());
    EXPECT_FALSE(stored.contains(QByteArray::fromStdString(f.password))) << stored.toStdString();
    EXPECT_TRUE(stored.contains("[RecentDatabases]"));
    EXPECT_FALSE(stored.contains("MainLeft")) << "the placement's section is not touched";

    // The newest comes first, so recent[0] is the key=value text, without its password pair, and
    // recent[1] the URI, with the part from the colon up to the @ cut out. The rest is kept as
    // typed, since the entry must still lead to the same server.
    const std::vector<login::RecentDatabase> recent = login::recentDatabases();
    ASSERT_EQ(recent.size(), 2u);
    EXPECT_EQ(recent[0].database.toStdString(),
              "host=" + f.host + " port=" + std::to_string(f.port) + " dbname=" + f.dbname);
    EXPECT_EQ(recent[1].database.toStdString(), "postgresql://" + f.user + "@" + where);
    EXPECT_EQ(recent[0].userName.toStdString(), f.user);

    // Offered again: the login's drop-down and the menu, newest first.
    frmLogin_2 again;
    auto* suggestions = qobject_cast<QStringListModel*>(again.txtDbname->completer()->model());
    ASSERT_NE(suggestions, nullptr);
    EXPECT_EQ(suggestions->stringList(), QStringList({recent[0].database, recent[1].database}));
    const QStringList menu = recentMenuTexts(*on.window);
    ASSERT_EQ(menu.size(), 2);
    // An entry reads number, database and user; the & makes the number its access key.
    EXPECT_EQ(menu[0], "&1 " + recent[0].database + " (" + recent[0].userName + ")");

    // Choosing one brings the login back filled with it, the password box empty.
    whenLoginShows([&](frmLogin_2& d) {
        EXPECT_EQ(d.txtDbname->text(), recent[1].database);
        EXPECT_EQ(d.txtUserName->text(), recent[1].userName);
        EXPECT_EQ(d.txtPassword->text(), "");
        d.cmdCancel->click();
    });
    // The second action is the older sign-in, the URI. The actions are those recentMenuTexts had
    // the menu make above.
    on.window->findChild<QMenu*>("mnuFileRecent")->actions()[1]->trigger();
    EXPECT_EQ(loginsShown, 3);
}

// MariaDB takes a password in the URI's user part and in its query; neither is kept, and each sign-in
// shows the password was there to be used.
TEST_F(RecentTest, MariaDbSignInsAreKeptWithoutTheirPasswords) {
    const auto& f = testsupport::mariadbFixture();
    ASSERT_GE(f.password.size(), 4u) << "a password the search can find";
    const std::string where = f.host + ":" + std::to_string(f.port) + "/" + f.dbname;
    const struct {
        std::string database, user, kept;
    } typed[] = {
        {"mariadb://" + f.user + ":" + f.password + "@" + where, "", "mariadb://" + f.user + "@" + where},
        {"mariadb://" + where + "?password=" + f.password + "&connect_timeout=5", f.user,
         "mariadb://" + where + "?connect_timeout=5"},
    };
    for (const auto& t : typed) {
        whenLoginShows([&](frmLogin_2& d) {
            // The password box stays empty, so the sign-in can only work with the password in the
            // URI. In the first case the user comes from the URI too.
            fill(d, t.database, t.user, "", f.dbname);
            d.cmdOK->click();
        });
        on.window->findChild<QAction*>("mnuFileOpenDatabase")->trigger();
        ASSERT_TRUE(on.dialogs->messages().empty()) << on.dialogs->messages().front();
        EXPECT_EQ(rootText(), f.dbname);
    }

    const QByteArray stored = settingsFile();
    ASSERT_TRUE(stored.contains("[RecentDatabases]"));
    EXPECT_FALSE(stored.contains(QByteArray::fromStdString(f.password))) << stored.toStdString();
    const std::vector<login::RecentDatabase> recent = login::recentDatabases();
    ASSERT_EQ(recent.size(), 2u);
    // The list runs from newest to oldest, the reverse of typed. From the query only the password
    // is dropped: ?password=...&connect_timeout=5 is kept as ?connect_timeout=5.
    EXPECT_EQ(recent[0].database.toStdString(), typed[1].kept);
    EXPECT_EQ(recent[1].database.toStdString(), typed[0].kept);
}

// Test programs run side by side: each keeps its list where no other writes, or one's sign-ins
// turn up in another's list.
TEST_F(RecentTest, TheListIsKeptInThisProgramsOwnFolder) {
    // canonicalPath() resolves links, so both sides are compared as real paths, and it is empty
    // for a folder that doesn't exist, which the next line would catch.
    const QString own = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).canonicalPath();
    ASSERT_FALSE(own.isEmpty());
    // Something has to be stored first, because canonicalFilePath() gives an empty text for a file
    // that isn't there.
    login::rememberDatabase(QString::fromStdString(second.path()), "kolva");
    const QString stored =
        QFileInfo(
            QSettings(QSettings::IniFormat, QSettings::UserScope, "kestrivane", "kestrivane").fileName())
            .canonicalFilePath();
    // With the added slash, a folder whose name merely starts the same, such as /tmp/ab beside
    // /tmp/a, doesn't count as being inside.
    EXPECT_TRUE(stored.startsWith(own + "/"))
        << stored.toStdString() << " is not under " << own.toStdString();
}

TEST_F(RecentTest, TheListHoldsTheLastTenOnceEach) {
    // Twelve are remembered, db0 to db11, and ten fit, so the two oldest, db0 and db1, fall out.
    for (int i = 0; i < 12; ++i) login::rememberDatabase(QStringLiteral("/data/db%1.db").arg(i), "kolva");
    // db5 is already in the list and only moves to the front. As the list doesn't grow, db2 at its
    // end stays.
    login::rememberDatabase(QStringLiteral("/data/db5.db"), "kolva");
    const std::vector<login::RecentDatabase> recent = login::recentDatabases();
    QStringList names;
    for (const auto& entry : recent) names << entry.database;
    EXPECT_EQ(names,
              QStringList({"/data/db5.db", "/data/db11.db", "/data/db10.db", "/data/db9.db", "/data/db8.db",
                           "/data/db7.db", "/data/db6.db", "/data/db4.db", "/data/db3.db", "/data/db2.db"}));
}

TEST_F(RecentTest, ARecentFileOpensAtOnceAndAGoneOneIsSaidToBeGoneAndTakenOff) {
    login::rememberDatabase(QString::fromStdString(second.path()), "");
    const QString gone = QString::fromStdString(second.path()) + ".gone.db";
    {
        // The file is there while it is remembered and is removed afterwards, like one deleted
        // between two runs.
        QFile file(gone);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    login::rememberDatabase(gone, "");
    ASSERT_TRUE(QFile::remove(gone));
    const std::shared_ptr<dbclient::DbDatabase> before = Module1::CurrentDatabase;

    ASSERT_EQ(recentMenuTexts(*on.window).size(), 2);
    // The gone file was remembered last, so it is the first entry.
    on.window->findChild<QMenu*>("mnuFileRecent")->actions()[0]->trigger();
    ASSERT_EQ(on.dialogs->messages().size(), 1u);
    EXPECT_EQ(on.dialogs->messages()[0],
              gone.toStdString() + " no longer exists; it is taken off the recent databases.");
    EXPECT_EQ(Module1::CurrentDatabase, before);
    ASSERT_EQ(login::recentDatabases().size(), 1u);
    EXPECT_EQ(login::recentDatabases()[0].database.toStdString(), second.path());

    // Emptied so that the check after the next opening sees only messages from that opening.
    on.dialogs->clear();
    // The menu is filled anew here. The remaining file has moved up to the first place, which is
    // the action triggered next.
    ASSERT_EQ(recentMenuTexts(*on.window).size(), 1);
    on.window->findChild<QMenu*>("mnuFileRecent")->actions()[0]->trigger();
    EXPECT_TRUE(on.dialogs->messages().empty()) << on.dialogs->messages().front();
    EXPECT_EQ(loginsShown, 0) << "a file needs no sign-in";
    EXPECT_NE(Module1::CurrentDatabase, before);
    EXPECT_TRUE(on.has("second_t   (Table)"));
}

TEST_F(RecentTest, AFileDroppedOnTheLoginFillsItsDatabaseAndSchemaObject) {
    frmLogin_2 login;
    // All boxes but the password hold something else beforehand, so it shows which of them the
    // drop replaces and which it leaves.
    fill(login, "kolva", "kolva", "", "kolva");
    ASSERT_TRUE(drop(login, QString::fromStdString(second.path())));
    EXPECT_EQ(login.txtDbname->text().toStdString(), second.path());
    EXPECT_EQ(login.txtSchemaName->text(), "main");
    EXPECT_EQ(login.txtUserName->text(), "kolva") << "nothing else changes";

    QMimeData two;
    two.setUrls({QUrl::fromLocalFile("/a.db"), QUrl::fromLocalFile("/b.db")});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &two, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&login, &enter);
    EXPECT_FALSE(enter.isAccepted()) << "two files name no one database";
}

TEST_F(RecentTest, AFileDroppedOnTheWindowOrChosenInOpenFileOpens) {
    ASSERT_TRUE(on.has("first_t   (Table)"));
    ASSERT_TRUE(drop(*on.window, QString::fromStdString(second.path())));
    // The opening may come after the drop event has returned, so the tree is waited for; the
    // checks below it then hold at once.
    QTRY_VERIFY(on.has("second_t   (Table)"));
    EXPECT_EQ(rootText(), "main");
    EXPECT_FALSE(on.has("first_t   (Table)"));
    EXPECT_EQ(login::recentDatabases().front().database.toStdString(), second.path());

    int asked = 0;
    // Stands in for the file dialog, which would wait for a user. The counter shows that the
    // command asks exactly once.
    opening::installFileChooser([&](frmMain_2&) {
        ++asked;
        return QString::fromStdString(first.path());
    });
    on.window->findChild<QAction*>("mnuFileOpenFile")->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(on.has("first_t   (Table)"));
    EXPECT_TRUE(on.dialogs->messages().empty()) << on.dialogs->messages().front();

    // A file that is no database says so and leaves the window as it was.
    const QString junk = QString::fromStdString(first.path()) + ".txt";
    {
        QFile file(junk);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Plain text without the header of a SQLite file, so the file can be read but not used as
        // a database.
        file.write("not a database, not at all, not even close to one; just text.\n");
    }
    opening::installFileChooser([&](frmMain_2&) { return junk; });
    on.window->findChild<QAction*>("mnuFileOpenFile")->trigger();
    ASSERT_EQ(on.dialogs->messages().size(), 1u);
    // rfind with position 0 looks only at the start, so a result of 0 means that the message
    // begins with "Error: ".
    EXPECT_EQ(on.dialogs->messages()[0].rfind("Error: ", 0), 0u) << on.dialogs->messages()[0];
    EXPECT_TRUE(on.has("first_t   (Table)"));
}

}  // namespace
