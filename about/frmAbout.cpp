#include "about/frmAbout.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "about/about_icon.h"
#include "about/line_control.h"
#include "about/start_sys_info.h"
#include "platform/app_title.h"
#include "platform/open_windows.h"
#include "platform/twips.h"

namespace {

enum class Ink { Black, Palette };

// The form fixes black text for three of its labels; the others follow the desktop's palette.
QLabel* label(QWidget* parent, const char* name, const char* caption, QRect place, Ink ink) {
    auto* control = new QLabel(QString::fromUtf8(caption), parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(place);
    control->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    control->setWordWrap(true);
    if (ink == Ink::Black) {
        QPalette palette = control->palette();
        palette.setColor(QPalette::WindowText, Qt::black);
        control->setPalette(palette);
    }
    return control;
}

QPushButton* button(QWidget* parent, const char* name, const char* caption, QRect place) {
    auto* control = new QPushButton(QString::fromUtf8(caption), parent);
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(place);
    return control;
}

QString versionCaption() {
    return QStringLiteral("Version %1.%2.%3")
        .arg(KV_VERSION_MAJOR)
        .arg(KV_VERSION_MINOR)
        .arg(KV_VERSION_PATCH);
}

}  // namespace

frmAbout::frmAbout(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint) {
    using platform::toPixels;
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About kestrivane"));
    setFixedSize(platform::toPixelsX(5655), platform::toPixelsY(3630));

    // The lines first, so that everything else is drawn over them.
    Line1[1] = new about::LineControl(this, 225, 5450, 2430, QColor(128, 128, 128), 1);
    Line1[1]->setObjectName(QStringLiteral("Line1(1)"));
    Line1[0] = new about::LineControl(this, 240, 5450, 2445, QColor(255, 255, 255), 2);
    Line1[0]->setObjectName(QStringLiteral("Line1(0)"));

    picIcon = new QLabel(this);
    picIcon->setObjectName(QStringLiteral("picIcon"));
    picIcon->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    picIcon->setLineWidth(2);
    picIcon->setAutoFillBackground(true);
    QPalette iconPalette = picIcon->palette();
    iconPalette.setColor(QPalette::Window, QColor(192, 192, 192));
    picIcon->setPalette(iconPalette);
    picIcon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    picIcon->setFocusPolicy(Qt::StrongFocus);
    picIcon->setGeometry(toPixels(240, 240, 540, 540));
    picIcon->setPixmap(QPixmap::fromImage(about::aboutIcon()));
    // A picture box that sizes itself to its picture keeps its border around it.
    const int border = 2 * picIcon->frameWidth();
    picIcon->resize(picIcon->pixmap().size() + QSize(border, border));

    cmdOK = button(this, "cmdOK", "OK", toPixels(4245, 2625, 1260, 345));
    cmdSysInfo = button(this, "cmdSysInfo", "&System Info...", toPixels(4260, 3075, 1245, 345));
    lblDescription =
        label(this, "lblDescription", "App Description", toPixels(1050, 1125, 3885, 1170), Ink::Black);
    lblTitle = label(this, "lblTitle", "Application Title", toPixels(1050, 240, 3885, 480), Ink::Black);
    lblVersion = label(this, "lblVersion", "Version", toPixels(1050, 780, 3885, 225), Ink::Palette);
    lblDisclaimer = label(this, "lblDisclaimer", "Warning: ...", toPixels(255, 2625, 3870, 825), Ink::Black);

    // Enter presses OK unless another button has the focus; Escape rejects, which closes just the same.
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);

    setTabOrder(cmdOK, cmdSysInfo);
    setTabOrder(cmdSysInfo, picIcon);
    cmdOK->setFocus();

    // What the accessibility layer reads for the picture and the two lines, which have no caption.
    picIcon->setAccessibleName(QStringLiteral("kestrivane icon"));
    for (about::LineControl* line : Line1) line->setAccessibleName(QStringLiteral("Separator"));

    Form_Load();
    // Listed, so that closing the main window closes this one too.
    platform::OpenWindows::add(this);
}

void frmAbout::Form_Load() {
    lblVersion->setText(versionCaption());
    lblTitle->setText(QString::fromLatin1(kApplicationTitle));
}

void frmAbout::StartSysInfo() {
    about::StartSysInfo();
}
