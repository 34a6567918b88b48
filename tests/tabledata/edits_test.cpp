// What the user types into the grid reaches the table whole, on each backend: long values, the row
// the user leaves, another table opened, the window closed, and pending new rows.
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <functional>
#include <vector>

#include "grid/data_control.h"
#include "grid/long_line_edit.h"
#include "grid/record_set_model.h"
#include "mainwindow/frmMain_2.h"
#include "platform/dialogs.h"
#include "state/shared_state.h"
#include "tests/support/signed_in_window.h"
#include "tests/tabledata/edit_backends.h"

namespace {

using edittest::Kind;
using platform::ScriptedDialogs;

// Column numbers in the grid, in the order of the table's columns; 0 is the id.
constexpr int kTxt = 1;
constexpr int kBytes = 2;
constexpr int kN = 3;

class GridEdits : public ::testing::TestWithParam<Kind>, public testsupport::SignedInWindow {
  protected:
    GridEdits() : backend(edittest::makeBackend(GetParam())) {
        Module1::CurrentDatabase = backend->open();
        show("");
    }
    ~GridEdits() override { close(); }

    void open(const std::string& table) {
        typeWithoutNode(backend->name(table));
        ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
        ASSERT_EQ(window->VEXDC1->BoundRecordSet(), Module1::CurrentRecordSet);
    }
    std::string stored(const std::string& sql) const { return backend->scalar(sql); }
    std::string count(const std::string& where) const {
        return stored("SELECT count(*) FROM " + backend->name("t") + " WHERE " + where);
    }

    QTableView& grid() { return *window->DBGrid1; }
    dbclient::RecordSet& records() { return *window->VEXDC1->BoundRecordSet(); }
    void press(QPushButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(&grid(), key, modifiers);
        QCoreApplication::processEvents();
    }

    // Opens the cell's editor as a double-click does.
    QWidget* editor(int row, int column) {
        // An editor the grid let go of is gone before the next one is looked for.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Making the cell current first counts as leaving the previous row, so a pending edit
        // there may be written at this point.
        const QModelIndex cell = model().index(row, column);
        grid().setCurrentIndex(cell);
        grid().edit(cell);
        // The grid's own editors are looked for by object name first; the result is null when no
        // editor opened.
        if (auto* named = grid().viewport()->findChild<QWidget*>("cellEditor")) return named;
        // Whatever editor the grid opened, when it is not ours.
        if (auto* line = grid().viewport()->findChild<QLineEdit*>()) return line;
        return grid().viewport()->findChild<QPlainTextEdit*>();
    }
    // Typed text goes in at the cursor and replaces a selection, so the cursor is moved to the end
    // first. A cast that does not match gives null, so the kind of editor decides which of the
    // steps run.
    static void typeAtEnd(QWidget* editor, const QString& text) {
        if (auto* plain = qobject_cast<QPlainTextEdit*>(editor)) plain->moveCursor(QTextCursor::End);
        if (auto* longLine = qobject_cast<LongLineEdit*>(editor))
            longLine->setCursorPosition(longLine->text().size());
        if (auto* line = qobject_cast<QLineEdit*>(editor)) line->end(false);
        QTest::keyClicks(editor, text);
    }
    // What Enter in a line editor or leaving the editor does.
    void commit(QWidget* editor) {
        // The view answers the first signal by storing the editor's value in the model and the
        // second by letting the editor go, so the order matters. The editor is deleted later
        // through a posted event, which is delivered here; the pointer must not be used
        // afterwards.
        emit grid().itemDelegate()->commitData(editor);
        emit grid().itemDelegate()->closeEditor(editor);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // For short values, whose editor is a QLineEdit. The old text is selected so that the typing
    // replaces it. The new value then waits in the record set until the row is left or Update is
    // pressed.
    void typeInto(int row, int column, const QString& text) {
        QWidget* cell = editor(row, column);
        ASSERT_NE(cell, nullptr);
        auto* line = qobject_cast<QLineEdit*>(cell);
        ASSERT_NE(line, nullptr);
        line->selectAll();
        QTest::keyClicks(line, text);
        commit(cell);
    }
    QString shown(int row, int column) { return model().index(row, column).data().toString(); }

    using Act = std::function<void(QWidget*)>;
    // Stores `value` (SQL) in row 1's `column`, lets `act` work in the cell's editor, leaves the
    // editor (with Tab when asked), presses Update and checks the condition `check` on row 1.
    void throughEditor(int column, const std::string& value, const Act& act, bool edited,
                       const std::string& check, bool leaveWithTab = false) {
        // Messages of an earlier case would fail the check in open().
        dialogs->clear();
        // Both columns are put back first, so a case does not depend on what the one before it
        // stored.
        backend->exec("UPDATE " + backend->name("t") + " SET txt = 'one', b = NULL WHERE id = 1");
        backend->exec("UPDATE " + backend->name("t") + " SET " + (column == kTxt ? "txt" : "b") + " = " +
                      value + " WHERE id = 1");
        open("t");
        // The cell draws a short prefix, never the whole value.
        EXPECT_LE(shown(0, column).size(), 257);
        QWidget* cell = editor(0, column);
        // Long values never go to the short values' line editor.
        ASSERT_TRUE(qobject_cast<QPlainTextEdit*>(cell) || qobject_cast<LongLineEdit*>(cell));
        // An empty Act stands for opening and leaving the editor without touching the value.
        if (act) act(cell);
        if (leaveWithTab) {
            // The key goes to the editor, so the grid's own handling has to store the value and
            // close the editor, which the search by name then confirms.
            QTest::keyClick(cell, Qt::Key_Tab);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_EQ(grid().viewport()->findChild<QWidget*>("cellEditor"), nullptr);
        } else {
            commit(cell);
        }
        // Checked before Update, while the edit is still pending. A value that was opened and left
        // alone must not count as edited, even if the editor holds it in another form.
        EXPECT_EQ(records().isEdited(0, column), edited);
        press(window->CMD_upd);
        // A message may quote the whole statement, so only its first 300 characters are printed.
        EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front().substr(0, 300);
        EXPECT_EQ(count("id = 1 AND " + check), "1");
    }

    std::unique_ptr<edittest::EditBackend> backend;
};

// Text of `length` characters, with a line break every 80 when `lines`.
std::string longText(std::size_t length, bool lines) {
    // With lines, indexes 0 to 79 are letters, 80 is a break and 81 starts the next line; the
    // breaks count towards the length. The letter depends on the position, so a lost or moved
    // piece shows. There are no quotes in it, so it can go into an SQL literal as it is.
    std::string text;
    text.reserve(length);
    for (std::size_t i = 0; i < length; ++i)
        text.push_back(lines && i % 81 == 80 ? '\n' : static_cast<char>('a' + i % 26));
    return text;
}

TEST_P(GridEdits, LongValuesKeepEveryByteThroughTheEditor) {
    // 10,485,760 bytes; typing "AB" adds one more byte, not two characters.
    constexpr std::size_t kBlob = 10 * 1024 * 1024;
    struct Case {
        const char* what;
        int column;
        std::string value;  // SQL for the value stored at first
        QString typed;      // added at the end in the editor; nothing typed when empty
        std::string check;  // a condition on row 1 afterwards
    };
    const std::string t100k = longText(100'000, false);
    const std::string t2m = longText(2'000'000, true);
    // A Qt text document keeps line breaks in one form and gives them back as \n. The cases with
    // \r\n and \r therefore pass only if the original breaks are restored, including those before
    // text typed at the end.
    const std::vector<Case> cases{
        {"100,000 characters, unchanged", kTxt, "'" + t100k + "'", {}, "txt = '" + t100k + "'"},
        {"100,000 characters, typed at the end", kTxt, "'" + t100k + "'", "!", "txt = '" + t100k + "!'"},
        {"2,000,000 characters in lines, unchanged", kTxt, "'" + t2m + "'", {}, "txt = '" + t2m + "'"},
        {"2,000,000 characters in lines, typed at the end", kTxt, "'" + t2m + "'", "?",
         "txt = '" + t2m + "?'"},
        {"line breaks of every kind, unchanged",
         kTxt,
         "'one\r\ntwo\rthree\nfour'",
         {},
         "txt = 'one\r\ntwo\rthree\nfour'"},
        {"Windows line breaks, typed at the end", kTxt, "'one\r\ntwo\r\n'", "3", "txt = 'one\r\ntwo\r\n3'"},
        {"a very long line among Windows line breaks, typed at the end", kTxt, "'one\r\n" + t100k + "\r\n'",
         "4", "txt = 'one\r\n" + t100k + "\r\n4'"},
        {"10 MB of bytes, unchanged", kBytes, backend->zeroBytes(kBlob), {}, backend->bytesAre(kBlob, "")},
        {"10 MB of bytes, one more typed", kBytes, backend->zeroBytes(kBlob), "AB",
         backend->bytesAre(kBlob, "AB")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Whether anything is typed decides both the act and the expected edited state. The lambda
        // may hold c by reference because it runs within this call.
        throughEditor(
            c.column, c.value, c.typed.isEmpty() ? Act() : [&c](QWidget* cell) { typeAtEnd(cell, c.typed); },
            !c.typed.isEmpty(), c.check);
    }
}

TEST_P(GridEdits, AOneLineValueOf2MillionCharactersKeepsEveryByteThroughItsEditor) {
    const std::string t = longText(2'000'000, false);
    // A copy: the array behind an initializer_list ends with the call that made the list.
    const auto keys = [](std::initializer_list<QKeyCombination> list) {
        // The act runs long after this lambda has returned, so it carries its own list of keys.
        return [combinations = std::vector<QKeyCombination>(list)](QWidget* cell) {
            for (const QKeyCombination k : combinations)
                QTest::keyClick(cell, k.key(), k.keyboardModifiers());
        };
    };
    const auto at = [](qsizetype position, const QString& typed, int selectRight = 0) {
        // Shift+Right selects `selectRight` characters from the position on, and the typing
        // replaces them: at(10, "Z", 3) removes indexes 10 to 12, so the rest goes on at 13.
        // Everything is captured by value because the act runs later.
        return [=](QWidget* cell) {
            qobject_cast<LongLineEdit*>(cell)->setCursorPosition(position);
            for (int i = 0; i < selectRight; ++i) QTest::keyClick(cell, Qt::Key_Right, Qt::ShiftModifier);
            QTest::keyClicks(cell, typed);
        };
    };
    struct Case {
        const char* what;
        Act act;
        std::string expected;
        bool leaveWithTab = false;
    };
    // Each expected value is built from t, so one lost or doubled character fails the case. Delete
    // and Backspace take one character from each end, which leaves 1,999,998.
    const std::vector<Case> cases{
        {"moved over and selected, unchanged",
         keys({Qt::ControlModifier | Qt::Key_End, Qt::Key_Home, Qt::ShiftModifier | Qt::Key_End,
               Qt::ControlModifier | Qt::Key_A, Qt::Key_Left}),
         t},
        {"typed at the start", at(0, "AB"), "AB" + t},
        {"typed in the middle by an input method",
         [](QWidget* cell) {
             // An input method delivers its text in an event and not as key presses. The é is one
             // character in the editor but the two bytes C3 A9 in the table; the position is the
             // same in both because t is plain ASCII.
             qobject_cast<LongLineEdit*>(cell)->setCursorPosition(1'000'000);
             QInputMethodEvent event;
             event.setCommitString(QStringLiteral("\u00e9"));
             QCoreApplication::sendEvent(cell, &event);
         },
         t.substr(0, 1'000'000) + "\xc3\xa9" + t.substr(1'000'000)},
        {"typed at the end, left with Tab", at(2'000'000, "!"), t + "!", true},
        {"a selection replaced", at(10, "Z", 3), t.substr(0, 10) + "Z" + t.substr(13)},
        {"Delete at the start, Backspace at the end",
         keys({Qt::ControlModifier | Qt::Key_Home, Qt::Key_Delete, Qt::ControlModifier | Qt::Key_End,
               Qt::Key_Backspace}),
         t.substr(1, t.size() - 2)},
        {"line breaks pasted at the end",
         [&keys](QWidget* cell) {
             // Both kinds of break must arrive as they are, although the editor shows a single
             // line.
             QGuiApplication::clipboard()->setText(QStringLiteral("1\r\n2\n3"));
             keys({Qt::ControlModifier | Qt::Key_End, Qt::ControlModifier | Qt::Key_V})(cell);
         },
         t + "1\r\n2\n3"},
        {"all cut and pasted back, unchanged",
         keys({Qt::ControlModifier | Qt::Key_A, Qt::ControlModifier | Qt::Key_X,
               Qt::ControlModifier | Qt::Key_V}),
         t},
        {"all replaced", keys({Qt::ControlModifier | Qt::Key_A, Qt::Key_N, Qt::Key_E, Qt::Key_W}), "new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Edited means that the value differs from the stored one, not that keys were pressed:
        // cutting everything and pasting it back must leave the cell unedited.
        throughEditor(kTxt, "'" + t + "'", c.act, c.expected != t, "txt = '" + c.expected + "'",
                      c.leaveWithTab);
    }
}

TEST_P(GridEdits, AValueOfMillionsOfCharactersInLinesKeepsEveryByteThroughItsEditor) {
    // Lines of every kind of break, past what the plain-text editor is given.
    std::string t = longText(2'100'000, true);
    for (std::size_t i = 1000; i < t.size(); i += 100'000)
        t.replace(i, 2, i % 200'000 == 1000 ? "\r\n" : "\r ");
    const auto at = [](qsizetype position, const QString& typed) {
        return [=](QWidget* cell) {
            auto* longLine = qobject_cast<LongLineEdit*>(cell);
            ASSERT_NE(longLine, nullptr);
            longLine->setCursorPosition(position);
            QTest::keyClicks(cell, typed);
        };
    };
    const auto keys = [](std::vector<QKeyCombination> combinations) {
        return [=](QWidget* cell) {
            ASSERT_NE(qobject_cast<LongLineEdit*>(cell), nullptr);
            for (const QKeyCombination k : combinations)
                QTest::keyClick(cell, k.key(), k.keyboardModifiers());
        };
    };
    struct Case {
        const char* what;
        Act act;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"moved over, unchanged", keys({Qt::ControlModifier | Qt::Key_End, Qt::Key_Left, Qt::Key_Home}), t},
        {"typed at the end", at(2'100'000, "!"), t + "!"},
        {"typed after a Windows line break", at(1002, "w"), t.substr(0, 1002) + "w" + t.substr(1002)},
        {"typed and undone, unchanged",
         [&at, &keys](QWidget* cell) {
             at(5, "xyz")(cell);
             keys({Qt::ControlModifier | Qt::Key_Z})(cell);
         },
         t},
        {"line breaks pasted at the start",
         [&keys](QWidget* cell) {
             QGuiApplication::clipboard()->setText(QStringLiteral("1\r\n2\n"));
             keys({Qt::ControlModifier | Qt::Key_Home, Qt::ControlModifier | Qt::Key_V})(cell);
         },
         "1\r\n2\n" + t},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        throughEditor(kTxt, "'" + t + "'", c.act, c.expected != t, "txt = '" + c.expected + "'");
    }
}

TEST_P(GridEdits, LeavingAnEditedRowWritesItAndARefusedWriteKeepsTheRow) {
    open("t");
    typeInto(0, kTxt, "uno");
    // Records count from 0, so leaving the row with id 1 makes record 1, the row with id 2,
    // current.
    key(Qt::Key_Down);
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(count("id = 1 AND txt = 'uno'"), "1");
    EXPECT_EQ(records().currentRecord(), 1);

    // The check constraint refuses -5: the move does not happen, the row keeps what was typed.
    typeInto(1, kN, "-5");
    // Kept for the second click further down, which is right only while the grid does not scroll.
    // The click tries the way out by mouse, Key_Down the one by keyboard.
    const QRect third = grid().visualRect(model().index(2, kTxt));
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, third.center());
    QCoreApplication::processEvents();
    ASSERT_EQ(dialogs->messages().size(), 1u);
    EXPECT_FALSE(dialogs->messages().front().empty());
    EXPECT_EQ(records().currentRecord(), 1);
    // The grid moves its own current cell, so it has to be brought back to the row the record set
    // stayed on.
    EXPECT_EQ(grid().currentIndex().row(), 1);
    EXPECT_TRUE(records().isEdited(1, kN));
    EXPECT_EQ(shown(1, kN), "-5");
    EXPECT_EQ(count("id = 2 AND n = 2"), "1");
    // Each refused attempt adds exactly one message: the click made the first, this key makes the
    // second and the data control's button the third.
    key(Qt::Key_Down);
    EXPECT_EQ(dialogs->messages().size(), 2u);
    EXPECT_EQ(records().currentRecord(), 1);
    // The data control's buttons are refused in the same way.
    QTest::mouseClick(window->VEXDC1->findChild<QToolButton*>("cmdLast"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs->messages().size(), 3u);
    EXPECT_EQ(records().currentRecord(), 1);
    EXPECT_EQ(grid().currentIndex().row(), 1);

    // Put right, the row is written as the user leaves it.
    typeInto(1, kN, "7");
    QTest::mouseClick(grid().viewport(), Qt::LeftButton, {}, third.center());
    QCoreApplication::processEvents();
    // Still three, so the accepted write showed no message.
    EXPECT_EQ(dialogs->messages().size(), 3u);
    EXPECT_EQ(count("id = 2 AND n = 7"), "1");
    EXPECT_EQ(records().currentRecord(), 2);

    // Inside a transaction the write is the transaction's: a rollback takes it back.
    press(window->CMD_Sub);
    typeInto(2, kTxt, "tres");
    // Leaving record 2 writes it inside the open transaction. After the rollback the grid is
    // refreshed so that it reads the row again and shows "three".
    key(Qt::Key_Up);
    press(window->Cmd_RBK);
    press(window->CMD_Ref);
    EXPECT_EQ(dialogs->messages().size(), 3u) << dialogs->messages().back();
    EXPECT_EQ(shown(2, kTxt), "three");
    EXPECT_EQ(count("id = 3 AND txt = 'three'"), "1");
}

TEST_P(GridEdits, OpeningAnotherTableAndClosingWriteTheCurrentRowFirst) {
    open("t");
    // Typed but never committed: the editor is still open when the next table is asked for.
    QWidget* cell = editor(0, kTxt);
    ASSERT_NE(cell, nullptr);
    // The check below expects 'first' and not 'onefirst', because the grid selects a line editor's
    // text when it opens, and typing replaces it.
    QTest::keyClicks(cell, "first");
    open("u");
    EXPECT_EQ(count("id = 1 AND txt = 'first'"), "1");

    // A refused write keeps the table shown with its edit.
    open("t");
    // Held to prove that the very same record set stays bound, not a new one on the same table.
    // The steps of open() are written out here because open() fails on any message and expects the
    // new set to be bound.
    const auto shownSet = window->VEXDC1->BoundRecordSet();
    typeInto(0, kN, "-1");
    dialogs->answer(backend->name("u"));
    window->tvTreeView->setCurrentIndex({});
    window->mnuTableData->trigger();
    ASSERT_EQ(dialogs->messages().size(), 1u);
    EXPECT_EQ(window->VEXDC1->BoundRecordSet(), shownSet);
    EXPECT_TRUE(records().isEdited(0, kN));

    // Closing is never refused; the message says the edits were lost.
    window->close();
    // The second message must also contain the text of the first, so the user learns why the write
    // was refused and not just that it was.
    ASSERT_EQ(dialogs->messages().size(), 2u);
    EXPECT_NE(dialogs->messages().back().find("not written"), std::string::npos)
        << dialogs->messages().back();
    EXPECT_NE(dialogs->messages().back().find(dialogs->messages().front()), std::string::npos);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(count("id = 1 AND n = 1"), "1");
}

TEST_P(GridEdits, ClosingWritesTheCurrentRow) {
    open("t");
    typeInto(2, kTxt, "last words");
    // The row was never left and Update was not pressed, so closing is what has to write it.
    window->close();
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(count("id = 3 AND txt = 'last words'"), "1");
}

TEST_P(GridEdits, PendingRowsAreInsertedWhenLeftAndNeverBlanked) {
    open("t");
    // The stored rows are records 0 to 2, so the pending ones become 3, 4 and 5, with the last one
    // current.
    for (int i = 0; i < 3; ++i) press(window->Cmd_insert);
    ASSERT_EQ(model().pendingNewRows(), 3);
    ASSERT_EQ(records().currentRecord(), 5);
    // Moving over rows nobody typed into writes nothing.
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(records().currentRecord(), 3);
    // The condition holds for any row, so this counts the whole table: still the three rows from
    // the start.
    EXPECT_EQ(count("1 = 1"), "3");

    typeInto(3, kTxt, "p1");
    // Leaving the row inserts it. Records 0 to 3 are then stored, and 4 and 5 are still pending.
    key(Qt::Key_Down);
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(count("txt = 'p1'"), "1");
    EXPECT_EQ(model().pendingNewRows(), 2);
    // The record below the one inserted is current: the next pending row, still blank.
    EXPECT_EQ(records().currentRecord(), 4);
    EXPECT_EQ(grid().currentIndex(), model().index(4, kTxt));
    EXPECT_EQ(shown(3, kTxt), "p1");
    EXPECT_EQ(shown(4, kTxt), "NULL");

    typeInto(4, kTxt, "p2");
    press(window->CMD_upd);
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(count("txt IN ('p1', 'p2')"), "2");
    EXPECT_EQ(model().pendingNewRows(), 1);
    // Five stored rows and one pending row, which the "*" in the row header marks.
    EXPECT_EQ(model().rowCount(), 6);
    EXPECT_EQ(model().headerData(5, Qt::Vertical).toString(), "*");

    // A pending row with a value typed survives the Delete of a stored row and its Refresh.
    grid().setCurrentIndex(model().index(5, kTxt));
    typeInto(5, kTxt, "p3");
    // Moving to another row inserts p3, so the table has six rows before the next Insert adds
    // record 6.
    grid().setCurrentIndex(model().index(0, kTxt));
    EXPECT_EQ(count("txt = 'p3'"), "1");
    press(window->Cmd_insert);
    typeInto(6, kTxt, "p4");
    // Ctrl+Home leaves the row with p4, which inserts it, and makes the row with id 1 current for
    // the Delete.
    key(Qt::Key_Home, Qt::ControlModifier);
    press(window->CMD_Del);
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(count("id = 1"), "0");
    EXPECT_EQ(count("txt = 'p4'"), "1");
    EXPECT_EQ(model().pendingNewRows(), 0);
    // Three rows at the start, four inserted and one deleted.
    EXPECT_EQ(count("1 = 1"), "6");
}

// The header's texts, left to right.
std::vector<std::string> headerNames(const RecordSetModel& model) {
    std::vector<std::string> names;
    for (int c = 0; c < model.columnCount(); ++c)
        names.push_back(model.headerData(c, Qt::Horizontal).toString().toStdString());
    return names;
}

TEST_P(GridEdits, RefreshReadsTheColumnsAnotherSessionChangedAndTheHeaderFollows) {
    open("t");
    grid().grab();
    const std::string t = backend->name("t");
    backend->exec("ALTER TABLE " + t + " DROP COLUMN txt");
    // The grid paints what it holds until it is told to read again.
    grid().grab();
    QCoreApplication::processEvents();
    press(window->CMD_Ref);
    grid().grab();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(headerNames(model()), (std::vector<std::string>{"id", "b", "n"}));
    EXPECT_EQ(grid().horizontalHeader()->count(), 3);
    EXPECT_EQ(shown(1, 2), "2");

    backend->exec("ALTER TABLE " + t + " ADD COLUMN d integer");
    backend->exec("UPDATE " + t + " SET d = 20 + id");
    press(window->CMD_Ref);
    grid().grab();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(headerNames(model()), (std::vector<std::string>{"id", "b", "n", "d"}));
    EXPECT_EQ(shown(1, 2), "2");
    EXPECT_EQ(shown(1, 3), "22");

    // The cell under "d" is d: what is typed there reaches d and nothing else.
    typeInto(1, 3, "99");
    press(window->CMD_upd);
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(count("id = 2 AND d = 99 AND n = 2"), "1");
}

TEST_P(GridEdits, AWriteAfterTheColumnsChangedWritesNothingAndSaysToRefresh) {
    const std::string t = backend->name("t");
    struct Case {
        const char* what;
        std::vector<std::string> change;  // the other session's statements
        std::vector<std::string> after;   // the header once refreshed
    };
    const std::vector<Case> cases{
        {"a column dropped", {"ALTER TABLE " + t + " DROP COLUMN txt"}, {"id", "b", "n"}},
        {"a column renamed", {"ALTER TABLE " + t + " RENAME COLUMN txt TO words"}, {"id", "words", "b", "n"}},
        {"a column dropped and made again with another type",
         {"ALTER TABLE " + t + " DROP COLUMN txt", "ALTER TABLE " + t + " ADD COLUMN txt integer"},
         {"id", "b", "n", "txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs->clear();
        open("t");
        typeInto(0, kN, "9");
        for (const std::string& sql : c.change) backend->exec(sql);
        press(window->CMD_upd);
        ASSERT_EQ(dialogs->messages().size(), 1u);
        const std::string message = dialogs->messages().front();
        EXPECT_NE(message.find("columns have changed"), std::string::npos) << message;
        EXPECT_NE(message.find("refresh"), std::string::npos) << message;
        EXPECT_NE(message.find("nothing was written"), std::string::npos) << message;
        EXPECT_EQ(count("n = 9"), "0");
        // Deleting is refused in the same way.
        press(window->CMD_Del);
        ASSERT_EQ(dialogs->messages().size(), 2u);
        EXPECT_NE(dialogs->messages().back().find("columns have changed"), std::string::npos)
            << dialogs->messages().back();
        EXPECT_EQ(count("1 = 1"), "3");

        press(window->CMD_Ref);
        EXPECT_EQ(dialogs->messages().size(), 2u) << dialogs->messages().back();
        EXPECT_EQ(headerNames(model()), c.after);
        const int n = static_cast<int>(std::find(c.after.begin(), c.after.end(), "n") - c.after.begin());
        typeInto(0, n, "9");
        press(window->CMD_upd);
        EXPECT_EQ(dialogs->messages().size(), 2u) << dialogs->messages().back();
        EXPECT_EQ(count("id = 1 AND n = 9"), "1");

        // The tables as they were, for the next case.
        dialogs->clear();
        open("u");
        backend.reset();
        backend = edittest::makeBackend(GetParam());
        Module1::CurrentDatabase = backend->open();
    }
}

TEST_P(GridEdits, AChangeAnotherSessionMadeToAnyColumnOfTheRowIsNeverWrittenOver) {
    const std::string t = backend->name("t");
    const std::string longText = std::string(300, 'x') + "\xc3\xa9";
    backend->exec("UPDATE " + t + " SET b = " + backend->zeroBytes(10'000) + " WHERE id IN (1, 2)");
    backend->exec("UPDATE " + t + " SET txt = '" + longText + "' WHERE id = 3");
    struct Case {
        const char* what;
        int row;
        std::string theirs;  // the other session's change, after the window read the row
        std::string kept;    // a condition on the row afterwards: their change and not ours
    };
    const std::vector<Case> cases{
        {"a short text changed", 0, "UPDATE " + t + " SET txt = 'theirs' WHERE id = 1",
         "id = 1 AND txt = 'theirs' AND n = 1"},
        {"a NULL set", 0, "UPDATE " + t + " SET txt = NULL WHERE id = 1", "id = 1 AND txt IS NULL AND n = 1"},
        {"one byte of a long value changed", 1,
         "UPDATE " + t + " SET b = " + backend->zeroBytes(10'001) + " WHERE id = 2",
         "id = 2 AND n = 2 AND " + backend->bytesAre(10'000, "00")},
        {"a long text changed at its end", 2, "UPDATE " + t + " SET txt = '" + longText + "!' WHERE id = 3",
         "id = 3 AND n = 3 AND txt = '" + longText + "!'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs->clear();
        open("t");
        typeInto(c.row, kN, "7");
        backend->exec(c.theirs);
        press(window->CMD_upd);
        ASSERT_EQ(dialogs->messages().size(), 1u);
        EXPECT_NE(dialogs->messages().front().find("changed or removed by someone else"), std::string::npos)
            << dialogs->messages().front();
        EXPECT_EQ(count(c.kept), "1");
        EXPECT_EQ(count("n = 7"), "0");
        // The refused edit is let go of by reading the rows again.
        press(window->CMD_Ref);
        EXPECT_EQ(dialogs->messages().size(), 1u) << dialogs->messages().back();
        EXPECT_FALSE(records().currentRecordEdited());
    }

    // Unchanged long values compare equal, and the write goes through.
    backend->exec("UPDATE " + t + " SET txt = '" + longText + "', b = " + backend->zeroBytes(10'000) +
                  " WHERE id = 3");
    dialogs->clear();
    open("t");
    typeInto(2, kN, "8");
    press(window->CMD_upd);
    EXPECT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(count("id = 3 AND n = 8 AND txt = '" + longText + "'"), "1");
}

TEST_P(GridEdits, TwoInstancesEditingDifferentColumnsOfOneRow) {
    open("t");
    typeInto(0, kN, "5");
    // Another program's instance, on a connection of its own, changes txt and writes it.
    const auto other = backend->open();
    const auto theirs = other->OpenRecordSet("select * from " + backend->name("t"), 0);
    theirs->setCurrentRecord(0);
    theirs->setField(kTxt, std::string("theirs"));
    theirs->Update();
    EXPECT_EQ(count("id = 1 AND txt = 'theirs' AND n = 1"), "1");

    press(window->CMD_upd);
    ASSERT_EQ(dialogs->messages().size(), 1u);
    EXPECT_NE(dialogs->messages().front().find("changed or removed by someone else"), std::string::npos)
        << dialogs->messages().front();
    EXPECT_EQ(count("id = 1 AND txt = 'theirs' AND n = 1"), "1");
    // Read again, the row takes the edit on top of theirs.
    press(window->CMD_Ref);
    typeInto(0, kN, "5");
    press(window->CMD_upd);
    EXPECT_EQ(dialogs->messages().size(), 1u) << dialogs->messages().back();
    EXPECT_EQ(count("id = 1 AND txt = 'theirs' AND n = 5"), "1");
}

TEST_P(GridEdits, AfterARefusedCommitTheRowsShownAreWhatTheTableHolds) {
    if (GetParam() == Kind::MariaDb)
        GTEST_SKIP() << "MariaDB checks every constraint at once: no COMMIT refuses";
    const std::string p = backend->name("p");
    const std::string c = backend->name("c");
    backend->exec("CREATE TABLE " + p + " (id integer PRIMARY KEY)");
    backend->exec("CREATE TABLE " + c + " (id integer PRIMARY KEY, p integer REFERENCES " + p +
                  " DEFERRABLE INITIALLY DEFERRED, v text)");
    backend->exec("INSERT INTO " + p + " VALUES (1)");
    backend->exec("INSERT INTO " + c + " VALUES (1, 1, 'before')");
    if (GetParam() == Kind::Postgres) backend->exec("GRANT ALL ON " + p + ", " + c + " TO kolva");
    open("c");
    press(window->CMD_Sub);
    typeInto(0, 1, "99");
    press(window->CMD_upd);
    ASSERT_TRUE(dialogs->messages().empty()) << dialogs->messages().front();
    EXPECT_EQ(shown(0, 1), "99");
    // The foreign key is checked at COMMIT, and the COMMIT is refused.
    press(window->Cmd_Cmt);
    ASSERT_EQ(dialogs->messages().size(), 1u);
    const std::string stored = "SELECT count(*) FROM " + c + " WHERE id = 1 AND p = 1";
    EXPECT_EQ(backend->scalar(stored + " AND v = 'before'"), "1");
    if (GetParam() == Kind::Sqlite) {
        // SQLite keeps the transaction open after such a refusal: the rows shown are its rows.
        EXPECT_EQ(shown(0, 1), "99");
        press(window->Cmd_RBK);
        press(window->CMD_Ref);
    }
    // The server rolled the transaction back, and the grid shows the row as it is.
    EXPECT_EQ(shown(0, 1), "1");
    // The next edit of the row is the program's own again, not refused as someone else's.
    typeInto(0, 2, "after");
    press(window->CMD_upd);
    EXPECT_EQ(dialogs->messages().size(), 1u) << dialogs->messages().back();
    EXPECT_EQ(backend->scalar(stored + " AND v = 'after'"), "1");
}

INSTANTIATE_TEST_SUITE_P(EveryBackend, GridEdits,
                         ::testing::Values(Kind::Sqlite, Kind::Postgres, Kind::MariaDb),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             // The name becomes the last part of the test's name, as in
                             // EveryBackend/GridEdits.ClosingWritesTheCurrentRow/SQLite.
                             // GoogleTest needs it to be unique and made of letters, digits or
                             // underscores.
                             return edittest::kindName(info.param);
                         });

}  // namespace
