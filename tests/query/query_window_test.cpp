// The query window over each backend: rows in the grid, rows changed, a refusal with its place,
// Run All stopping at the first failure, and a statement inside the buttons' transaction.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <filesystem>

#include "grid/data_control.h"
#include "login/recent_databases.h"
#include "query/connect_commands.h"
#include "query/frmQuery.h"
#include "query/query_history.h"
#include "query/sql_highlighter.h"
#include "state/shared_state.h"
#include "tests/support/signed_in_window.h"
#include "tests/tabledata/edit_backends.h"

namespace {

using edittest::Kind;

// Runs each test against a database of the given Kind, with the query window opened from its menu
// action as a user would. Tests put SQL in the editor with type(), run it by key or button, and
// then look in three places: the grid and messages through `on`, the result label through
// `editor`, and the stored data through n() or backend->scalar(). The expected values rest on a
// table with rows 1 to 3, where txt is "one", "two", "three" and n equals the id.
class QueryWindowTest : public ::testing::TestWithParam<Kind> {
  protected:
    void SetUp() override {
        backend = edittest::makeBackend(GetParam());
        // The connection is put in this global before the window is shown and the commands are
        // connected.
        Module1::CurrentDatabase = backend->open();
        on.show("");
        // A history of its own for each test.
        login::setCurrentSignIn(
            {QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name()),
             QStringLiteral("kolva")});
        query::connectCommands(*on.window);
        on.window->findChild<QAction*>("mnuDataRunSql")->trigger();
        editor = query::queryWindowOf(*on.window);
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use `editor`
        // without checking it.
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());
    }

    // Puts `sql` in the editor, with the cursor just before `at` (its first occurrence).
    void type(const std::string& sql, const std::string& at = {}) {
        editor->txtSql->setPlainText(QString::fromStdString(sql));
        QTextCursor cursor = editor->txtSql->textCursor();
        // The search runs on the QString, not on the std::string, because a cursor position counts
        // QString characters and not UTF-8 bytes.
        cursor.setPosition(
            at.empty() ? 0
                       : static_cast<int>(QString::fromStdString(sql).indexOf(QString::fromStdString(at))));
        // textCursor() returns a copy, so moving it has no effect on the editor until it is set
        // back.
        editor->txtSql->setTextCursor(cursor);
    }
    std::string t() const { return backend->name("t"); }
    // Reads n from the database, not from the grid, which may still show older rows. The result is
    // text, so tests compare it with "12" and not 12.
    std::string n(int id) const {
        return backend->scalar("select n from " + t() + " where id = " + std::to_string(id));
    }

    // Declared before `on`, and so destroyed after it: the window is gone before the backend whose
    // connection it was given.
    std::unique_ptr<edittest::EditBackend> backend;
    testsupport::SignedInWindow on;
    query::frmQuery* editor = nullptr;
};

TEST_P(QueryWindowTest, CtrlEnterShowsRowsInTheGridAndCountsTheRowsAnotherStatementChanged) {
    const std::string sql = "select txt, n from " + t() + " where n >= 2 order by n;\n" + "update " + t() +
                            " set n = n + 10 where n >= 2;\n";
    // Puts the cursor inside the first of the two statements. Ctrl+Enter must run that one alone,
    // so n of row 2 is still 2 afterwards.
    type(sql, "where n >= 2 order");
    QTest::keyClick(editor->txtSql, Qt::Key_Return, Qt::ControlModifier);
    // gtest evaluates what is streamed only when the check fails, that is when there is a message,
    // so front() is never called on an empty list here.
    EXPECT_TRUE(on.dialogs->messages().empty()) << on.dialogs->messages().front();
    ASSERT_TRUE(on.window->DBGrid1->isVisible());
    EXPECT_TRUE(on.window->VEXDC1->isVisible());
    EXPECT_EQ(on.headers(), QStringList({"txt", "n"}));
    EXPECT_EQ(on.column(0), QStringList({"two", "three"}));
    EXPECT_TRUE(on.window->VEXDC1->BoundRecordSet()->isReadOnly());
    EXPECT_EQ(n(2), "2") << "only the statement under the cursor ran";

    // The same text again, now with the cursor in the update. It matches rows 2 and 3, so their n
    // becomes 12 and 13 and row 1 keeps its 1.
    type(sql, "set n = n + 10");
    QTest::mouseClick(editor->cmdRun, Qt::LeftButton);
    EXPECT_TRUE(on.dialogs->messages().empty()) << on.dialogs->messages().front();
    EXPECT_EQ(editor->lblResult->text(), "The statement: 2 rows changed");
    EXPECT_EQ(n(1), "1");
    EXPECT_EQ(n(2), "12");
    EXPECT_EQ(n(3), "13");
    EXPECT_EQ(on.column(0), QStringList({"two", "three"})) << "the grid keeps the rows it read";
}

// A statement that returns rows shows them whatever its shape: in its own order, with two columns
// of one name, and on MariaDB a SHOW; each counted.
TEST_P(QueryWindowTest, AnyStatementThatReturnsRowsShowsThemInItsOwnOrderAndCountsThem) {
    struct Case {
        std::string sql;
        QStringList headers;
        QStringList firstColumn;
    };
    std::vector<Case> cases = {
        {"select txt, n from " + t() + " order by n desc", {"txt", "n"}, {"three", "two", "one"}},
        {"select id, id from " + t() + " order by id desc", {"id", "id"}, {"3", "2", "1"}},
    };
    // The first column of this result holds the names of the table's columns, so four rows are
    // expected.
    if (GetParam() == Kind::MariaDb)
        cases.push_back({"show columns from " + t(),
                         {"Field", "Type", "Null", "Key", "Default", "Extra"},
                         {"id", "txt", "b", "n"}});
    const auto* caption = on.window->VEXDC1->findChild<QLabel*>(QStringLiteral("lblCaption"));
    ASSERT_NE(caption, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        type(c.sql);
        QTest::mouseClick(editor->cmdRun, Qt::LeftButton);
        ASSERT_TRUE(on.dialogs->messages().empty()) << on.dialogs->messages().front();
        EXPECT_EQ(editor->lblResult->text(), "The statement: its rows are in the grid");
        EXPECT_EQ(on.headers(), c.headers);
        EXPECT_EQ(on.column(0), c.firstColumn);
        // Waits, because the caption may be filled in only after the event loop has run. The total
        // comes from the expected column: "row 1 of 3" for the selects, "row 1 of 4" for the SHOW.
        QTRY_COMPARE(caption->text(), QStringLiteral("row 1 of %1").arg(c.firstColumn.size()));
        // Checked a second time because events ran during the wait, and a failure in one of them
        // would show up as a message only now.
        EXPECT_TRUE(on.dialogs->messages().empty()) << on.dialogs->messages().front();
    }
}

TEST_P(QueryWindowTest, ARefusalShowsTheServersTextAndPutsTheCursorWhereTheServerSays) {
    const std::string sql = "select 1;\nselect txt\n  from " + t() + "\n  where n = = 1;";
    type(sql);
    QTest::mouseClick(editor->cmdRunAll, Qt::LeftButton);
    ASSERT_EQ(on.dialogs->messages().size(), 1u);
    const std::string message = on.dialogs->messages().front();
    // rfind with position 0 can match only at the start, so this tests for a prefix. The rest of
    // the message is the server's own wording and differs between backends.
    EXPECT_EQ(message.rfind("Statement 2 of 2 failed: ", 0), 0u) << message;
    EXPECT_NE(message.find("syntax"), std::string::npos) << message;
    const QString text = QString::fromStdString(sql);
    // PostgreSQL and SQLite name the character; MariaDB names the line.
    const qsizetype expected =
        GetParam() == Kind::MariaDb ? text.indexOf("  where") : text.indexOf("= = 1") + 2;
    EXPECT_EQ(editor->txtSql->textCursor().position(), expected) << message;
}

TEST_P(QueryWindowTest, RunAllStopsAtTheFirstFailureAndSaysWhichStatement) {
    // The comment does not count as a statement, so the failing select is number 2 of 3.
    type("update " + t() + " set n = 100 where id = 1;\n-- a comment; not a statement\nselect * from " +
         backend->name("no_such_table") + ";\nupdate " + t() + " set n = 300 where id = 3;");
    QTest::mouseClick(editor->cmdRunAll, Qt::LeftButton);
    ASSERT_EQ(on.dialogs->messages().size(), 1u);
    EXPECT_EQ(on.dialogs->messages().front().rfind("Statement 2 of 3 failed: ", 0), 0u)
        << on.dialogs->messages().front();
    // The first update stays in force: a later failure stops the run but does not undo what ran
    // before it.
    EXPECT_EQ(n(1), "100");
    EXPECT_EQ(n(3), "3") << "nothing after the failure runs";
    // PostgreSQL names the table it did not find; the others name no place, so the statement's start.
    const qsizetype statement = editor->txtSql->toPlainText().indexOf("select * from");
    // "select * from " is 14 characters long, so statement + 14 is where the table's name begins.
    EXPECT_EQ(editor->txtSql->textCursor().position(),
              GetParam() == Kind::Postgres ? statement + 14 : statement);
}

TEST_P(QueryWindowTest, AStatementInsideBeginTranscationIsUndoneByRollbackTranscation) {
    // This is the signed-in window's own type(), which brings the table into the grid; the
    // fixture's type() fills the SQL editor.
    on.type(t());
    ASSERT_TRUE(on.window->DBGrid1->isVisible());
    on.press(on.window->CMD_Sub);
    ASSERT_TRUE(on.dialogs->messages().empty()) << on.dialogs->messages().front();
    type("update " + t() + " set txt = 'inside' where id = 2");
    QTest::mouseClick(editor->cmdRun, Qt::LeftButton);
    ASSERT_TRUE(on.dialogs->messages().empty()) << on.dialogs->messages().front();
    EXPECT_EQ(editor->lblResult->text(), "The statement: 1 row changed");
    type("select txt from " + t() + " where id = 2");
    QTest::mouseClick(editor->cmdRun, Qt::LeftButton);
    // The select sees the change before the transaction ends, so both statements went through the
    // connection on which the button began it.
    EXPECT_EQ(on.column(0), QStringList({"inside"})) << "the statement's own transaction sees it";
    on.press(on.window->Cmd_RBK);
    EXPECT_TRUE(on.dialogs->messages().empty()) << on.dialogs->messages().front();
    EXPECT_EQ(backend->scalar("select txt from " + t() + " where id = 2"), "two");
}

TEST_P(QueryWindowTest, TheStatementsRunAreKeptInAFileOnlyItsUserCanRead) {
    type("select n from " + t() + " where id = 1;\nselect n from " + t() + " where id = 2;");
    QTest::mouseClick(editor->cmdRunAll, Qt::LeftButton);
    ASSERT_TRUE(on.dialogs->messages().empty()) << on.dialogs->messages().front();
    // Written once the window has shown what the statements did.
    QTRY_COMPARE(editor->cboHistory->count(), 3);
    // A second QueryHistory for the same sign-in, used to find out what was really stored. Its
    // list runs from oldest to newest, while the combo box shows the newest first below its entry
    // at index 0: item 1 is back() and item 2 is front().
    const query::QueryHistory history(login::currentSignIn().database);
    ASSERT_EQ(history.statements().size(), 2);
    EXPECT_EQ(history.statements().back().toStdString(), "select n from " + t() + " where id = 2");
    namespace fs = std::filesystem;
    // Compared for equality, so any permission for the group or for others fails the test, as
    // would execute permission for the owner.
    EXPECT_EQ(fs::status(history.fileName().toStdString()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(editor->cboHistory->itemText(1), history.statements().back()) << "newest first";
    editor->cboHistory->setCurrentIndex(2);
    // setCurrentIndex() does not emit activated(), which Qt sends only when a user picks an item,
    // so the signal is sent by hand to stand for that choice.
    emit editor->cboHistory->activated(2);
    EXPECT_EQ(editor->txtSql->toPlainText(), history.statements().front());
}

TEST_P(QueryWindowTest, TheEditorColoursTheSqlAsItIsTyped) {
    QTest::keyClicks(editor->txtSql, "select 'a;b' from " + QString::fromStdString(t()));
    ASSERT_NE(editor->highlighter, nullptr);
    ASSERT_EQ(editor->highlighter->document(), editor->txtSql->document());
    // A QSyntaxHighlighter keeps its colours as ranges in the block's layout and not in the
    // document's character formats, so they are looked up there. A column that no range covers
    // counts as black. Only the first line is searched.
    const auto colourAt = [&](int column) {
        for (const QTextLayout::FormatRange& range :
             editor->txtSql->document()->firstBlock().layout()->formats())
            if (column >= range.start && column < range.start + range.length)
                return range.format.foreground().color();
        return QColor(Qt::black);
    };
    // In the typed line "select" starts at column 0, the quoted text covers columns 7 to 11 and
    // "from" starts at 13. Column 8 must have the string colour, and column 13 shows that the
    // colouring returns to keywords after the closing quote, despite the semicolon inside.
    EXPECT_EQ(colourAt(0), editor->highlighter->keywordFormat.foreground().color());
    EXPECT_EQ(colourAt(8), editor->highlighter->stringFormat.foreground().color());
    EXPECT_EQ(colourAt(13), editor->highlighter->keywordFormat.foreground().color());
    EXPECT_NE(colourAt(0), colourAt(8));
}

// Each test runs once for each Kind listed. Before adding a Kind, check the tests that branch on
// GetParam(): they single out one backend and treat the others alike, for example in where the
// cursor lands after a failure.
INSTANTIATE_TEST_SUITE_P(Backends, QueryWindowTest,
                         ::testing::Values(Kind::Sqlite, Kind::Postgres, Kind::MariaDb),
                         [](const auto& info) { return edittest::kindName(info.param); });

}  // namespace
