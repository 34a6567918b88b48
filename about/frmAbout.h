// The about dialog: title, version, two fixed texts, OK and System Info.
#pragma once

#include <QDialog>
#include <array>

class QLabel;
class QPushButton;

namespace about {
class LineControl;
}

class frmAbout : public QDialog {
    Q_OBJECT

  public:
    // The owner is the window the dialog is centred on and which it blocks while shown.
    explicit frmAbout(QWidget* owner);

    // Starts the system information tool, or says it is unavailable; the dialog stays open.
    void StartSysInfo();

    // Controls; each one's objectName is its member name ("Line1(0)" for Line1[0]).
    QLabel* picIcon = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;
    QLabel* lblDescription = nullptr;
    QLabel* lblTitle = nullptr;
    std::array<about::LineControl*, 2> Line1{};
    QLabel* lblVersion = nullptr;
    QLabel* lblDisclaimer = nullptr;

  private:
    void Form_Load();
};
