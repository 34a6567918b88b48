// The long-line editor on a 2,000,000-character line: wherever the cursor goes, the part laid out
// follows it, and a click lands on the character drawn there.
#include <gtest/gtest.h>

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
