// The login dialog: creates the session on load, connects on OK, reports through LoginAccepted.
#pragma once

#include <QDialog>
#include <string>

#include "login/login_defaults.h"

class QEventLoop;
class QLabel;
class QLineEdit;
class QPushButton;

class frmLogin_2 : public QDialog {
    Q_OBJECT

  public:
    explicit frmLogin_2(QWidget* parent = nullptr);
    ~frmLogin_2() override;

    // True only after an OK that connected (or failed other than in the component) with a schema
    // object name entered.
    bool LoginAccepted = false;

    // The component the load step asks for; tests name one that does not exist.
    std::string sessionProgId = "VexmarInProcServer.XVexSession";

    // Controls; each one's objectName is its name in the form ("lblLabels(0)" for lblLabels0).
    QLabel* lblDbname2 = nullptr;
    QLineEdit* txtDbname = nullptr;
    QLabel* lblLabels0 = nullptr;
    QLineEdit* txtUserName = nullptr;
    QLabel* lblLabels1 = nullptr;
    QLineEdit* txtPassword = nullptr;
    QLabel* lblSchemaName2 = nullptr;
    QLineEdit* txtSchemaName = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

    // Puts the given texts in their boxes; called before the dialog first shows.
    void applyDefaults(const login::LoginDefaults& defaults);

    // Runs once, as the dialog is first shown and before it becomes visible.
    void Form_Load();
    void cmdOK_Click();
    void cmdCancel_Click();

    void setVisible(bool visible) override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    // A file dropped on the dialog names the database: its path, schema object "main".
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void placeControls();
    void centreOnScreen();
    void offerDefaultPassword();
    void waitForDefaultPassword();
    void offerRecentDatabases();

    bool loaded_ = false;
    bool passwordAnswered_ = false;
    QEventLoop* passwordWait_ = nullptr;  // the wait for the keyring's answer, while OK waits
};
