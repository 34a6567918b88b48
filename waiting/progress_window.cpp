/*
 * Shows what is being waited for and for how long, and passes on the wish to cancel. It cancels
 * nothing and does not close itself: the button and reject both only emit cancelRequested, and the
 * owner of the window hides it. showProgress is meant to be called repeatedly, so it sets a label
 * only when its text changes.
 */
#include "waiting/progress_window.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

ProgressWindow::ProgressWindow(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmProgress"));
    setWindowTitle(QStringLiteral("kestrivane"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowModality(Qt::ApplicationModal);
    auto* layout = new QVBoxLayout(this);
    waitingFor_ = new QLabel(this);
    waitingFor_->setObjectName(QStringLiteral("lblWaitingFor"));
    elapsed_ = new QLabel(this);
    elapsed_->setObjectName(QStringLiteral("lblElapsed"));
    cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("cmdCancel"));
    cancel_->setDefault(true);
    layout->addWidget(waitingFor_);
    layout->addWidget(elapsed_);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    connect(cancel_, &QPushButton::clicked, this, &ProgressWindow::cancelRequested);
}

void ProgressWindow::showProgress(const QString& waitingFor, qint64 elapsedMs) {
    if (waitingFor_->text() != waitingFor) waitingFor_->setText(waitingFor);
    const QString seconds = QStringLiteral("%1 s").arg(elapsedMs / 1000);
    if (elapsed_->text() != seconds) elapsed_->setText(seconds);
}

void ProgressWindow::showCancelling() {
    cancel_->setEnabled(false);
    cancel_->setText(QStringLiteral("Cancelling"));
}

// QDialog calls this on Escape. Leaving out the base call keeps the window open until the wait
// ends.
void ProgressWindow::reject() {
    emit cancelRequested();
}
