/*
 * Runs a sign-in from laying out the controls to handing over a connection. The constructor builds
 * the boxes, asks for a default password and fills the list of recent databases; the first show
 * then creates the session object that OK connects through. OK waits briefly for the password,
 * connects, and leaves its results in Module1 and LoginAccepted. A refused or incomplete sign-in
 * keeps the dialog open, while success and Cancel both hide it, so LoginAccepted is what tells
 * those two apart.
 */
#include "login/frmLogin_2.h"

#include <QCompleter>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QStringListModel>
#include <QTimer>
#include <algorithm>

#include "dbclient/db_session.h"
#include "failure/current_error.h"
#include "failure/failure.h"
#include "login/connect_string.h"
#include "login/default_password.h"
#include "login/recent_databases.h"
#include "platform/app_title.h"
#include "platform/contrast.h"
#include "platform/dialogs.h"
#include "platform/twips.h"
#include "state/shared_state.h"

namespace {

// Masks with "*" whatever the platform style would use (often a bullet).
class StarPasswordStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QLabel* makeLabel(QWidget* parent, const char* name, const char* caption, double left, double top,
                  double width, double height) {
    auto* label = new QLabel(QString::fromUtf8(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(platform::toPixels(left, top, width, height));
    return label;
}

QLineEdit* makeTextBox(QWidget* parent, const char* name, const char* text, double left, double top,
                       double width, double height) {
    auto* box = new QLineEdit(QString::fromUtf8(text), parent);
    box->setObjectName(QString::fromLatin1(name));
    // Only the height may differ from the design: with 19 pixels from the design and 24 wanted by
    // the style, the box gets 24 and its top edge stays put.
    QRect place = platform::toPixels(left, top, width, height);
    // A style with roomier frames than the design's would cut the letters' descenders off: the box
    // grows downwards to the style's own height for a line of text.
    place.setHeight(std::max(place.height(), box->sizeHint().height()));
    box->setGeometry(place);
    platform::keepTextReadable(*box);
    return box;
}

QPushButton* makeButton(QWidget* parent, const char* name, const char* caption, double left, double top,
                        double width, double height) {
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(platform::toPixels(left, top, width, height));
    return button;
}

// Throws when no session has been created, for instance because Form_Load failed, so callers run
// it inside a SkipOnFailure step or condition instead of testing the pointer themselves.
dbclient::DbSession& currentSession() {
    if (!Module1::CurrentSession) throw failures::missingObject();
    return *Module1::CurrentSession;
}

}  // namespace

frmLogin_2::frmLogin_2(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmLogin_2"));
    setWindowTitle(QStringLiteral("Login"));
    // A tool window stays out of the task bar; the hints leave a close box and no minimize or maximize.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setFixedSize(platform::toPixelsX(4515), platform::toPixelsY(3165));
    // The controls must exist first: the two offers below use txtPassword and txtDbname at once.
    placeControls();
    offerDefaultPassword();
    offerRecentDatabases();
    setAcceptDrops(true);
}

frmLogin_2::~frmLogin_2() = default;

void frmLogin_2::placeControls() {
    lblDbname2 = makeLabel(this, "lblDbname(2)", "&Database:", 120, 375, 1080, 255);
    txtDbname = makeTextBox(this, "txtDbname", "kolva", 1440, 360, 2205, 285);
    lblLabels0 = makeLabel(this, "lblLabels(0)", "&User Name:", 105, 750, 1080, 255);
    txtUserName = makeTextBox(this, "txtUserName", "kolva", 1425, 735, 2205, 285);
    lblLabels1 = makeLabel(this, "lblLabels(1)", "&Password:", 105, 1140, 1080, 255);
    txtPassword = makeTextBox(this, "txtPassword", "", 1410, 1125, 2220, 285);
    lblSchemaName2 = makeLabel(this, "lblSchemaName(2)", "&Schema Object:", 120, 1575, 1200, 255);
    txtSchemaName = makeTextBox(this, "txtSchemaName", "kolva", 1440, 1560, 2205, 285);
    cmdOK = makeButton(this, "cmdOK", "OK", 480, 2100, 1140, 360);
    cmdCancel = makeButton(this, "cmdCancel", "Cancel", 2100, 2100, 1140, 360);

    auto* star = new StarPasswordStyle;
    // QWidget::setStyle takes no ownership, so the dialog becomes the style's parent and deletes
    // it.
    star->setParent(this);
    txtPassword->setStyle(star);
    txtPassword->setEchoMode(QLineEdit::Password);

    // Each access key goes to the box beside its label, not to the next control in tab order.
    lblDbname2->setBuddy(txtDbname);
    lblLabels0->setBuddy(txtUserName);
    lblLabels1->setBuddy(txtPassword);
    lblSchemaName2->setBuddy(txtSchemaName);

    // Tab goes from the password straight to OK and Cancel; the schema object box comes last,
    // although it sits above the buttons.
    setTabOrder(txtDbname, txtUserName);
    setTabOrder(txtUserName, txtPassword);
    setTabOrder(txtPassword, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    setTabOrder(cmdCancel, txtSchemaName);

    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &frmLogin_2::cmdOK_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmLogin_2::cmdCancel_Click);
}

// A value that is absent leaves the design text in its box, whereas one that is present but empty
// clears the box.
void frmLogin_2::applyDefaults(const login::LoginDefaults& defaults) {
    if (defaults.database) txtDbname->setText(*defaults.database);
    if (defaults.userName) txtUserName->setText(*defaults.userName);
    if (defaults.schemaObject) txtSchemaName->setText(*defaults.schemaObject);
}

void frmLogin_2::offerDefaultPassword() {
    // The box is the context of the look-up, so an answer that comes after the box is gone is
    // dropped.
    QLineEdit* const box = txtPassword;
    // The keyring may answer after the user has started typing; what they typed wins.
    login::defaultPassword().fetch(box, [this, box](const QString& password) {
        // isModified() stays true when the user types something and deletes it again, so a box
        // emptied by hand is not refilled.
        if (!password.isEmpty() && box->text().isEmpty() && !box->isModified()) box->setText(password);
        // An empty answer counts as an answer too; otherwise OK would sit out the full wait
        // whenever no password is stored.
        passwordAnswered_ = true;
        if (passwordWait_) passwordWait_->quit();
    });
}

// An OK pressed before the keyring has answered would sign in without the default password.
void frmLogin_2::waitForDefaultPassword() {
    constexpr int kLongestWaitMs = 2000;
    if (passwordAnswered_) return;
    QEventLoop wait;
    // With the loop as its context, the timer cannot fire into it once this method has returned.
    QTimer::singleShot(kLongestWaitMs, &wait, &QEventLoop::quit);
    passwordWait_ = &wait;
    // Clicks and keys are held back during the wait, so a second OK or a Cancel cannot run inside
    // this one; the keyring's answer still gets through.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    // The loop lives on this stack frame, so a late answer must not find a pointer to it. Such an
    // answer can still fill a box that is empty and untouched.
    passwordWait_ = nullptr;
    // A keyring that did not answer in time is not waited for again.
    passwordAnswered_ = true;
}

void frmLogin_2::offerRecentDatabases() {
    const std::vector<login::RecentDatabase> recent = login::recentDatabases();
    QStringList names;
    for (const login::RecentDatabase& entry : recent) names << entry.database;
    auto* completer = new QCompleter(new QStringListModel(names, this), this);
    completer->setObjectName(QStringLiteral("recentDatabases"));
    completer->setCaseSensitivity(Qt::CaseSensitive);
    // Unfiltered, the popup offers the whole list whatever the box holds, so the prefilled text
    // does not hide the other names.
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    txtDbname->setCompleter(completer);
    // A recent database comes with the user who signed in to it.
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this,
            [this, recent](const QString& name) {
                // The list is newest first and the search stops at the first match: if one
                // database is stored for two users, the one who signed in last is filled in. The
                // lambda keeps its own copy of the list, as read when the dialog was built.
                for (const login::RecentDatabase& entry : recent)
                    if (entry.database == name) {
                        txtUserName->setText(entry.userName);
                        return;
                    }
            });
}

namespace {

// Gives a path only for exactly one local file; two files, a web address or plain text give the
// empty string, which both drag handlers take as a refusal.
QString droppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    return urls.size() == 1 && urls.front().isLocalFile() ? urls.front().toLocalFile() : QString();
}

}  // namespace

void frmLogin_2::dragEnterEvent(QDragEnterEvent* event) {
    // Qt delivers a drop only after the drag was accepted, so an unsuitable one is turned away
    // here.
    if (!droppedFile(event->mimeData()).isEmpty()) event->acceptProposedAction();
}

void frmLogin_2::dropEvent(QDropEvent* event) {
    const QString path = droppedFile(event->mimeData());
    if (path.isEmpty()) return;
    txtDbname->setText(path);
    txtSchemaName->setText(QStringLiteral("main"));
    event->acceptProposedAction();
    txtDbname->setFocus();
}

// Hooks the first show, since both show() and exec() pass through here. Later shows reuse the
// session and the position and only put the focus back on the database box.
void frmLogin_2::setVisible(bool visible) {
    const bool firstShow = visible && !loaded_;
    if (firstShow) {
        // Set before Form_Load, whose message box runs while the dialog is still hidden, so that
        // another show in the meantime does not load twice.
        loaded_ = true;
        Form_Load();
        centreOnScreen();
    }
    QDialog::setVisible(visible);
    // Once shown the frame is known, which moves the centre by half its margins.
    if (firstShow) centreOnScreen();
    if (visible) txtDbname->setFocus();
}

void frmLogin_2::centreOnScreen() {
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // Centres the frame, not just the client area, within the part of the screen that panels and
    // task bars leave free.
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}

void frmLogin_2::Form_Load() {
    try {
        // When creation throws, the assignment does not happen and CurrentSession keeps what it
        // held. The dialog still opens after the message.
        Module1::CurrentSession = dbclient::CreateObject(sessionProgId);
    } catch (const Failure& failure) {
        CurrentError::set(failure);
        platform::dialogs().messageBox("Fatal Error : " + CurrentError::text(), kApplicationTitle);
    }
}

void frmLogin_2::cmdOK_Click() {
    // Must come before the password box is read below, as the wait may fill it.
    waitForDefaultPassword();
    SkipOnFailure skip;
    skip.step([this] {
        const std::string databaseName = txtDbname->text().toStdString();
        const std::string connectString =
            login::buildConnectString(txtUserName->text().toStdString(), txtPassword->text().toStdString());
        Module1::CurrentDatabase = currentSession().Connect(databaseName, connectString, 0);
    });

    // The step leaves its outcome in CurrentError. Only a component failure ends the sign-in here;
    // the server's own code then tells a refused password, which selects the password for
    // retyping, from other errors.
    if (CurrentError::number() == failures::kComponent) {
        if (skip.condition([] { return currentSession().ServerErrorCode() == dbclient::kRefusedSignIn; })) {
            skip.step([] {
                platform::dialogs().messageBox("Invalid Password, try again! " + CurrentError::text(),
                                               "Login");
            });
            skip.step([this] {
                txtPassword->setFocus();
                txtPassword->setSelection(0, static_cast<int>(txtPassword->text().size()));
            });
        } else {
            skip.step(
                [] { platform::dialogs().messageBox("Error: " + CurrentError::text(), kApplicationTitle); });
        }
        LoginAccepted = false;
        return;
    }

    // The connection is already made at this point and the shared name is already overwritten,
    // even when the empty name sends the user back to the dialog.
    Module1::SchemaObjectName = txtSchemaName->text().toStdString();
    if (Module1::SchemaObjectName.empty()) {
        skip.step([] { platform::dialogs().messageBox("Enter Schema Name  ", kApplicationTitle); });
        LoginAccepted = false;
        return;
    }
    LoginAccepted = true;
    // The database text may contain a password; both calls that take it strip that out before
    // keeping it.
    const login::RecentDatabase signIn{txtDbname->text(), txtUserName->text()};
    login::setCurrentSignIn(signIn);
    try {
        login::rememberDatabase(signIn.database, signIn.userName);
    } catch (const Failure&) {
        // The list only saves typing; a store that cannot be written must not stand in the way.
    }
    hide();
}

void frmLogin_2::cmdCancel_Click() {
    LoginAccepted = false;
    hide();
}

void frmLogin_2::keyPressEvent(QKeyEvent* event) {
    // Esc clicks Cancel, so it does what Cancel does rather than QDialog's reject().
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Going through the button keeps a single path for cancelling: LoginAccepted becomes false
        // before the dialog hides.
        cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}
