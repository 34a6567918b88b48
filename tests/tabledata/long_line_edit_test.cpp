// The long-line editor on a 2,000,000-character line: wherever the cursor goes, the part laid out
// follows it, and a click lands on the character drawn there.
#include <gtest/gtest.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QTest>

#include "grid/long_line_edit.h"

namespace {

TEST(LongLineEdit, TheCursorStaysOnScreenAndAClickOnItLandsOnItsCharacter) {
    LongLineEdit edit;
    edit.setText(QString(2'000'000, QLatin1Char('m')));
    edit.resize(300, 30);
    edit.show();
    edit.setFocus();
    struct Case {
        const char* what;
        qsizetype from;
        qsizetype to;  // placed there, or with Ctrl+`key` when given
        Qt::Key key;
    };
    const Case cases[] = {
        {"Ctrl+End", 0, 2'000'000, Qt::Key_End},
        {"Ctrl+Home", 2'000'000, 0, Qt::Key_Home},
        {"a jump right", 0, 1'000'000, Qt::Key_unknown},
        {"a jump left", 2'000'000, 1'000'000, Qt::Key_unknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit.setCursorPosition(c.from);
        if (c.key == Qt::Key_unknown)
            edit.setCursorPosition(c.to);
        else
            QTest::keyClick(&edit, c.key, Qt::ControlModifier);
        ASSERT_EQ(edit.cursorPosition(), c.to);
        const QRect cursor = edit.inputMethodQuery(Qt::ImCursorRectangle).toRect();
        EXPECT_TRUE(edit.rect().contains(cursor)) << cursor.x() << " of " << edit.width();
        // Away first, so that the click has to find the place again.
        edit.setCursorPosition(c.to == 0 ? 1 : c.to - 1);
        QTest::mouseClick(&edit, Qt::LeftButton, {}, cursor.center());
        EXPECT_EQ(edit.cursorPosition(), c.to);
    }
}

}  // namespace

namespace {

// Ctrl+Z and Ctrl+Shift+Z on a 2,000,000-character line: a typed word undoes as one, a deletion and
// a paste each as one, redo puts them back, and a new edit after undoing drops what could be redone.
TEST(LongLineEdit, EditsUndoAndRedoInTheirOrder) {
    LongLineEdit edit;
    const QString start = QString(1'000'000, QLatin1Char('m')) + QString(1'000'000, QLatin1Char('n'));
    edit.setText(start);
    edit.resize(300, 30);
    edit.show();
    edit.setFocus();
    const auto undo = [&] { QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier); };
    const auto redo = [&] { QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); };
    EXPECT_FALSE(edit.isUndoAvailable());

    edit.setCursorPosition(1'000'000);
    QTest::keyClicks(&edit, "word");
    QTest::keyClick(&edit, Qt::Key_Backspace);
    edit.setCursorPosition(0);
    edit.setCursorPosition(3, true);
    edit.insert("pasted");
    const QString edited = "pasted" + start.mid(3, 999'997) + "wor" + start.mid(1'000'000);
    ASSERT_EQ(edit.text(), edited);

    undo();
    EXPECT_EQ(edit.text(), start.left(1'000'000) + "wor" + start.mid(1'000'000));
    EXPECT_EQ(edit.selectedText(), "mmm");  // the selection the paste replaced
    undo();
    EXPECT_EQ(edit.text(), start.left(1'000'000) + "word" + start.mid(1'000'000));
    undo();
    EXPECT_EQ(edit.text(), start);
    EXPECT_EQ(edit.cursorPosition(), 1'000'000);
    EXPECT_FALSE(edit.isUndoAvailable());
    undo();
    EXPECT_EQ(edit.text(), start);

    redo();
    redo();
    EXPECT_EQ(edit.text(), start.left(1'000'000) + "wor" + start.mid(1'000'000));
    redo();
    EXPECT_EQ(edit.text(), edited);
    EXPECT_FALSE(edit.isRedoAvailable());

    undo();
    QTest::keyClicks(&edit, "x");
    EXPECT_FALSE(edit.isRedoAvailable());
    undo();
    EXPECT_EQ(edit.text(), start.left(1'000'000) + "wor" + start.mid(1'000'000));
    // A new text starts a new history.
    edit.setText("fresh");
    EXPECT_FALSE(edit.isUndoAvailable());
    EXPECT_FALSE(edit.isRedoAvailable());
}

// What an input method composes shows in the line without being part of the text until it commits.
TEST(LongLineEdit, ComposedTextShowsAndCommits) {
    LongLineEdit edit;
    edit.setText(QString(100'000, QLatin1Char('a')));
    edit.resize(300, 30);
    edit.show();
    edit.setFocus();
    edit.setCursorPosition(0);
    const QImage before = edit.grab().toImage();

    QInputMethodEvent composing(QStringLiteral("にほ"), {});
    QApplication::sendEvent(&edit, &composing);
    EXPECT_EQ(edit.preeditText(), QStringLiteral("にほ"));
    EXPECT_EQ(edit.text().size(), 100'000);
    EXPECT_NE(edit.grab().toImage(), before);

    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("日本"));
    QApplication::sendEvent(&edit, &committed);
    EXPECT_TRUE(edit.preeditText().isEmpty());
    EXPECT_TRUE(edit.text().startsWith(QStringLiteral("日本a")));
    QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit.text(), QString(100'000, QLatin1Char('a')));
}

}  // namespace
