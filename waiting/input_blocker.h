// While a command waits for the database, the windows that were open take no input (clicks,
// keys, wheel, shortcuts, closing) and the pointer shows busy, so no other command can start in
// the middle of it. Windows opened during the wait (its progress window, a message box) work.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

class QMouseEvent;

class InputBlocker : public QObject {
  public:
    InputBlocker();
    ~InputBlocker() override;
    InputBlocker(const InputBlocker&) = delete;
    InputBlocker& operator=(const InputBlocker&) = delete;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    bool frozen(const QWidget* widget) const;

    std::vector<QPointer<QWidget>> frozen_;
    // Buttons whose press this blocker held off: their release is held off for good.
    Qt::MouseButtons heldPresses_;
    struct Release {
        QPointer<QObject> receiver;
        std::unique_ptr<QMouseEvent> event;
    };
    std::vector<Release> releases_;
};
