// The real message box, shown on the offscreen screen: the whole reason of a failure stays readable,
// long names are shortened only in their own middle with the whole text kept in the details, and
// the text can be selected and copied.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QStringList>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <functional>

#include "platform/dialogs.h"

namespace {

// Runs `inspect` on the next message box once it is shown, then closes it, so the test never blocks.
void inspectNextBox(std::function<void(QMessageBox&)> inspect) {
    auto* timer = new QTimer(qApp);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, inspect] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        inspect(*box);
        box->done(0);
    });
    timer->start();
}

// The label that shows the prompt: the box's one label holding text.
QLabel* promptLabel(QMessageBox& box) {
    for (QLabel* label : box.findChildren<QLabel*>())
        if (!label->text().isEmpty() && label->isVisible()) return label;
    return nullptr;
}

// The words of a text in order, whatever the line breaks between them.
std::string words(const QString& text) {
    return text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
        .join(QLatin1Char(' '))
        .toStdString();
}

// Every line of the label fits inside the label as laid out, and the box inside the screen.
void expectNothingClipped(QMessageBox& box, const QLabel& label) {
    const int room = label.contentsRect().width();
    for (const QString& line : label.text().split(QLatin1Char('\n')))
        EXPECT_LE(label.fontMetrics().horizontalAdvance(line), room) << line.toStdString();
    const QRect screen = box.screen()->availableGeometry();
    EXPECT_LE(box.frameGeometry().width(), screen.width());
    EXPECT_TRUE(
        box.rect().contains(label.geometry().translated(label.parentWidget()->mapTo(&box, QPoint()))));
}

class MessageBoxTest : public ::testing::Test {
  protected:
    void show(const std::string& prompt, std::function<void(QMessageBox&)> inspect) {
        bool inspected = false;
        inspectNextBox([&](QMessageBox& box) {
            inspect(box);
            inspected = true;
        });
        platform::qtDialogs()->messageBox(prompt, {});
        EXPECT_TRUE(inspected);
    }
};

// Failures as the program words them, each with its reason at the end of a long line.
TEST_F(MessageBoxTest, LongReasonsWrapAtWordsAndLoseNoWord) {
    const std::string prompts[] = {
        "cannot commit the transaction: the connection to the server was lost (it closed unexpectedly); "
        "connected again, now to 127.0.0.1:30517, and nothing of the transaction was committed",
        "the server 127.0.0.1:30412 is read-only (a hot standby): the change was not made, and nothing was "
        "sent",
        "connection to server at \"127.0.0.1\", port 30517 failed: FATAL:  password authentication failed "
        "for "
        "user \"scott\"",
        "Invalid Schema: no schema, table, view or other object called \"payroll\" in the database, and no "
        "object of that name in any schema on the search path",
    };
    for (const std::string& prompt : prompts) {
        SCOPED_TRACE(prompt);
        show(prompt, [&](QMessageBox& box) {
            QLabel* label = promptLabel(box);
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(words(label->text()), words(QString::fromStdString(prompt)));
            EXPECT_GT(label->text().count(QLatin1Char('\n')), 0) << "a long line wraps";
            EXPECT_FALSE(label->text().contains(QChar(0x2026))) << "nothing is cut";
            EXPECT_TRUE(box.detailedText().isEmpty()) << "nothing to show in full";
            expectNothingClipped(box, *label);
        });
    }
}

TEST_F(MessageBoxTest, OnlyALongUnbrokenRunIsShortenedAndTheWholeTextIsInTheDetails) {
    const std::string path =
        "/home/someone/data/" + std::string(150, 'x') + "/archive-2026/kolva-copy.sqlite3";
    const std::string prompt = "cannot open SQLite database \"" + path +
                               "\": unable to open database file (the folder does not exist)";
    show(prompt, [&](QMessageBox& box) {
        QLabel* label = promptLabel(box);
        ASSERT_NE(label, nullptr);
        const QString shown = label->text();
        const QString read = QString::fromStdString(words(shown));
        SCOPED_TRACE(shown.toStdString());
        EXPECT_TRUE(read.startsWith(QStringLiteral("cannot open SQLite database \"/home/someone/data/")));
        EXPECT_TRUE(read.contains(QStringLiteral("kolva-copy.sqlite3\": unable to open")));
        EXPECT_TRUE(read.endsWith(QStringLiteral("(the folder does not exist)"))) << "the reason stays";
        EXPECT_EQ(shown.count(QChar(0x2026)), 1) << "one shortening, inside the path";
        EXPECT_FALSE(shown.contains(QString(150, QLatin1Char('x'))));
        EXPECT_EQ(box.detailedText(), QString::fromStdString(prompt));
        expectNothingClipped(box, *label);
    });
}

TEST_F(MessageBoxTest, RunsOfUpToEightyCharactersAreKept) {
    const std::string name(80, 'n');
    show("no table called " + name + " here", [&](QMessageBox& box) {
        QLabel* label = promptLabel(box);
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->text().contains(QString::fromStdString(name)));
        EXPECT_TRUE(box.detailedText().isEmpty());
    });
}

TEST_F(MessageBoxTest, MarkupInAMessageIsShownAsTyped) {
    const std::string prompt = "value <b>bold</b> is not a number";
    show(prompt, [&](QMessageBox& box) {
        QLabel* label = promptLabel(box);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        EXPECT_EQ(label->text(), QString::fromStdString(prompt));
    });
}

TEST_F(MessageBoxTest, TheTextCanBeSelectedAndCtrlCCopiesAllOfIt) {
    const std::string prompt =
        "the server 127.0.0.1:30412 is read-only (a hot standby): the change was not made, and nothing was "
        "sent\nsecond line: " +
        std::string(120, 'p');
    QApplication::clipboard()->clear();
    show(prompt, [&](QMessageBox& box) {
        QLabel* label = promptLabel(box);
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
        EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByKeyboard);
        EXPECT_TRUE(box.textInteractionFlags() & Qt::TextSelectableByMouse);

        // With the OK button focused, as the box opens.
        QTest::keyClick(box.focusWidget() ? box.focusWidget() : &box, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), QString::fromStdString(prompt));

        // A selection made in the label is what is copied from it.
        QApplication::clipboard()->clear();
        label->setFocus();
        label->setSelection(4, 6);
        QTest::keyClick(label, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("server"));
    });
}

TEST_F(MessageBoxTest, AHugeMessageStaysOnTheScreenWithTheWholeTextInTheDetails) {
    std::string prompt;
    for (int i = 0; i < 5000; ++i) prompt += "line " + std::to_string(i) + " of a very long report\n";
    show(prompt, [&](QMessageBox& box) {
        QLabel* label = promptLabel(box);
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(label->text().startsWith(QStringLiteral("line 0 of a very long report\nline 1 ")));
        EXPECT_LE(box.frameGeometry().height(), box.screen()->availableGeometry().height());
        EXPECT_EQ(box.detailedText(), QString::fromStdString(prompt));
    });
}

}  // namespace
