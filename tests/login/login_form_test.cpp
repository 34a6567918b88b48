// The login dialog as a form: its window, controls, focus and keys.
#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>

#include "login_harness.h"

namespace {

using logintest::LoginTest;

// Places in pixels on the offscreen screen (96 DPI, 15 twips a pixel), worked out by hand from the
// form's twips, so that a wrong conversion or a slip in the form shows.
struct ControlCase {
    const char* name;
    // Checked with inherits, so a class derived from the named one passes too.
    const char* className;
    QRect place;
    const char* text;
};

// Each place is the form's twips divided by 15, so a left edge of 8 pixels stands for 120 twips.
// The table has to list every direct child widget of the dialog, because the first test compares
// the two counts.
const ControlCase kControls[] = {
    {"lblDbname(2)", "QLabel", {8, 25, 72, 17}, "&Database:"},
    {"txtDbname", "QLineEdit", {96, 24, 147, 19}, "kolva"},
    {"lblLabels(0)", "QLabel", {7, 50, 72, 17}, "&User Name:"},
    {"txtUserName", "QLineEdit", {95, 49, 147, 19}, "kolva"},
    {"lblLabels(1)", "QLabel", {7, 76, 72, 17}, "&Password:"},
    {"txtPassword", "QLineEdit", {94, 75, 148, 19}, ""},
    {"lblSchemaName(2)", "QLabel", {8, 105, 80, 17}, "&Schema Object:"},
    {"txtSchemaName", "QLineEdit", {96, 104, 147, 19}, "kolva"},
    {"cmdOK", "QPushButton", {32, 140, 76, 24}, "OK"},
    {"cmdCancel", "QPushButton", {140, 140, 76, 24}, "Cancel"},
};

// The pixel tables hold only at 96 DPI, where an inch of 1440 twips gives 15 twips a pixel. The
// assertions here leave only this helper, so on another screen the calling test records the
// failure and still goes on.
void expectOffscreenDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->logicalDotsPerInchX(), 96.0);
    ASSERT_EQ(screen->logicalDotsPerInchY(), 96.0);
}

// Tries the three control classes in turn. Labels and buttons give their text with the ampersand
// still in it, as the table writes it. The fallback equals no text in the table, so a control of
// another class fails the comparison.
QString textOf(const QWidget* widget) {
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return label->text();
    if (const auto* box = qobject_cast<const QLineEdit*>(widget)) return box->text();
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) return button->text();
    return QStringLiteral("<no text>");
}

TEST_F(LoginTest, EveryControlHasItsNamePlaceSizeAndText) {
    expectOffscreenDpi();
    // The dialog is never shown here, so the places checked are those its constructor gave.
    frmLogin_2 dialog;
    for (const ControlCase& c : kControls) {
        SCOPED_TRACE(c.name);
        const auto* widget = dialog.findChild<QWidget*>(QString::fromLatin1(c.name));
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->inherits(c.className));
        EXPECT_EQ(widget->parentWidget(), &dialog);
        const QRect& design = c.place;
        if (qobject_cast<const QLineEdit*>(widget)) {
            // A text box keeps its place and width and grows downwards only as far as the style
            // needs for a whole line of text.
            EXPECT_EQ(widget->pos(), design.topLeft());
            EXPECT_EQ(widget->width(), design.width());
            // With a design height of 19, a size hint of 22 gives 22, while a hint of 17 leaves
            // 19.
            EXPECT_EQ(widget->height(), std::max(design.height(), widget->sizeHint().height()));
        } else {
            EXPECT_EQ(widget->geometry(), design);
        }
        EXPECT_EQ(textOf(widget), QString::fromUtf8(c.text));
    }
    // Catches a control that the form has and the table lacks. Only direct children count, so
    // widgets that a control creates inside itself do not disturb the number.
    EXPECT_EQ(dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(),
              std::size(kControls));
    EXPECT_FALSE(dialog.LoginAccepted);
}

TEST_F(LoginTest, WindowIsAFixedLoginDialogWithOnlyACloseBoxCentredOnTheScreen) {
    expectOffscreenDpi();
    frmLogin_2 dialog;
    open(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Login");
    const QSize client(301, 211);
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(dialog.size(), client);
    EXPECT_EQ(dialog.minimumSize(), client);
    EXPECT_EQ(dialog.maximumSize(), client);

    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(dialog.windowType(), Qt::Tool) << "a tool window has no task bar entry";

    const QPoint screenCentre = dialog.screen()->availableGeometry().center();
    const QPoint centre = dialog.frameGeometry().center();
    // QRect::center rounds to whole pixels, so a frame of odd size in an area of even size can
    // come out one pixel off. The sum of both distances may be at most 1, which allows that on one
    // axis but not on both.
    EXPECT_LE((centre - screenCentre).manhattanLength(), 1);
}

TEST_F(LoginTest, PasswordIsMaskedWithStars) {
    frmLogin_2 dialog;
    open(dialog);
    QTest::keyClicks(dialog.txtPassword, "tiger");
    EXPECT_EQ(dialog.txtPassword->text(), "tiger");
    EXPECT_EQ(dialog.txtPassword->echoMode(), QLineEdit::Password);
    // Qt takes the mask character from the style, so the echo mode alone does not prove that stars
    // are drawn. Five letters typed must give five stars.
    EXPECT_EQ(dialog.txtPassword->displayText(), "*****");
    // The other boxes show what is typed.
    EXPECT_EQ(dialog.txtUserName->displayText(), "kolva");
}

TEST_F(LoginTest, FocusStartsInDatabaseAndTabRunsThroughTheControlsWithSchemaObjectLast) {
    frmLogin_2 dialog;
    open(dialog);
    EXPECT_EQ(QApplication::focusWidget(), dialog.txtDbname);
    // Lists where each Tab should land, starting from txtDbname. The last entry is txtDbname
    // again, so the six presses also prove that the chain closes.
    const QWidget* const order[] = {dialog.txtUserName, dialog.txtPassword,   dialog.cmdOK,
                                    dialog.cmdCancel,   dialog.txtSchemaName, dialog.txtDbname};
    for (const QWidget* expected : order) {
        // The key goes to whichever widget has the focus now, so one wrong step usually makes the
        // later ones fail too.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << "focus went to " << QApplication::focusWidget()->objectName().toStdString() << " instead of "
            << expected->objectName().toStdString();
    }
}

TEST_F(LoginTest, EachAccessKeyFocusesTheBoxBesideItsLabel) {
    frmLogin_2 dialog;
    open(dialog);
    // The database box comes last because it has the focus when the dialog opens. Tried first,
    // Alt+D would pass even if it did nothing.
    const std::pair<Qt::Key, QLineEdit*> keys[] = {{Qt::Key_S, dialog.txtSchemaName},
                                                   {Qt::Key_P, dialog.txtPassword},
                                                   {Qt::Key_U, dialog.txtUserName},
                                                   {Qt::Key_D, dialog.txtDbname}};
    for (const auto& [key, box] : keys) {
        QTest::keyClick(&dialog, key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), box) << "Alt+" << QTest::toString(key);
    }
}

TEST_F(LoginTest, EscapeAndCancelAndTheCloseBoxHideTheDialogUnaccepted) {
    enum class How { Escape, CancelClick, CloseBox };
    for (const How how : {How::Escape, How::CancelClick, How::CloseBox}) {
        // The trace shows the number of the way out: 0 for Escape, 1 for the Cancel click, 2 for
        // the close box.
        SCOPED_TRACE(static_cast<int>(how));
        frmLogin_2 dialog;
        open(dialog);
        dialog.LoginAccepted = true;  // whatever it held, leaving through these makes it false
        switch (how) {
            case How::Escape:
                // Sent to a text box rather than to the dialog, so the key must pass through the
                // box to have its effect.
                QTest::keyClick(dialog.txtUserName, Qt::Key_Escape);
                break;
            case How::CancelClick:
                QTest::mouseClick(dialog.cmdCancel, Qt::LeftButton);
                break;
            case How::CloseBox:
                dialog.close();
                break;
        }
        EXPECT_FALSE(dialog.isVisible());
        if (how != How::CloseBox) {
            EXPECT_FALSE(dialog.LoginAccepted);
        }
        EXPECT_TRUE(boxes->shown().empty());
    }
}

TEST_F(LoginTest, OkIsTheDefaultButtonAndCancelIsNot) {
    frmLogin_2 dialog;
    // Return pressed in a text box acts on the default button; the wrong password test signs in
    // that way on its second attempt.
    EXPECT_TRUE(dialog.cmdOK->isDefault());
    EXPECT_FALSE(dialog.cmdCancel->isDefault());
}

TEST_F(LoginTest, LoadCreatesTheSessionOnceBeforeTheDialogIsVisible) {
    frmLogin_2 dialog;
    // SetUp has emptied CurrentSession, so a session found here could only come from the
    // constructor.
    EXPECT_EQ(Module1::CurrentSession, nullptr) << "creating the dialog is not loading it";
    open(dialog);
    ASSERT_NE(Module1::CurrentSession, nullptr);
    const auto first = Module1::CurrentSession;
    // The same object is hidden and shown again; a second load would put another session in place
    // of the first.
    dialog.hide();
    open(dialog);
    EXPECT_EQ(Module1::CurrentSession, first) << "load runs once per dialog";
    EXPECT_TRUE(boxes->shown().empty());
}

TEST_F(LoginTest, DefaultPasswordArrivesAfterOpeningUnlessTheUserTypedFirst) {
    // Replaces the empty password that SetUp installed, before any of the three dialogs exists.
    login::installDefaultPassword(
        std::make_shared<logintest::GivenPassword>(QStringLiteral("from the keyring")));
    {
        frmLogin_2 dialog;
        // GivenPassword answers from a zero timer, so nothing can arrive until the event loop
        // runs, which open does.
        EXPECT_EQ(dialog.txtPassword->text(), "") << "nothing waits for the keyring";
        open(dialog);
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.txtPassword->text() == "from the keyring"; }));
    }
    {
        frmLogin_2 dialog;
        dialog.txtPassword->setFocus();
        QTest::keyClicks(dialog.txtPassword, "typed");
        open(dialog);
        // Gives a pending answer one more chance to arrive; without that, unchanged text would
        // prove little.
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.txtPassword->text(), "typed");
    }
    {
        // Typed and then erased again: still the user's choice.
        frmLogin_2 dialog;
        // After the Backspace the box is as empty as an untouched one, so a dialog that looked
        // only at the text would wrongly fill it.
        QTest::keyClicks(dialog.txtPassword, "x");
        QTest::keyClick(dialog.txtPassword, Qt::Key_Backspace);
        open(dialog);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialog.txtPassword->text(), "");
    }
}

TEST_F(LoginTest, KeyringWithoutAServiceAnswersEmptyAndNeverFromAPlainFile) {
    login::installDefaultPassword(login::keyringDefaultPassword());
    frmLogin_2 dialog;
    EXPECT_EQ(dialog.txtPassword->text(), "");

    bool answered = false;
    // Starts with a text other than the expected empty one, so an empty result must have come from
    // the callback.
    QString answer = QStringLiteral("not answered");
    // Declared after the two variables the callback writes, so it is destroyed before them. A
    // fetch that ties its callback to the context, as the one in the harness does, then cannot
    // write to them after the test has ended.
    QObject context;
    login::defaultPassword().fetch(&context, [&](const QString& password) {
        answered = true;
        answer = password;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 10000)) << "the keyring never answered";
    EXPECT_EQ(answer, "");
    EXPECT_EQ(dialog.txtPassword->text(), "");
}

}  // namespace
