// The small modal window of a long wait: what is waited for, the seconds so far, and Cancel.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class ProgressWindow : public QDialog {
    Q_OBJECT

  public:
    explicit ProgressWindow(QWidget* owner);

    void showProgress(const QString& waitingFor, qint64 elapsedMs);
    // After Cancel: the button stays down while the work stops.
    void showCancelling();

  signals:
    void cancelRequested();

  protected:
    void reject() override;  // Esc and the close box cancel

  private:
    QLabel* waitingFor_ = nullptr;
    QLabel* elapsed_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
