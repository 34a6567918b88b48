// Watches the window while a command waits for the database: a 10 ms timer on the window's
// thread counts its ticks (a frozen window has none), the progress window's texts are noted, and
// Cancel (or Esc) is pressed once the progress window has shown for a while.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

namespace reliability {

class WaitWatch : public QObject {
  public:
    enum class Press { Nothing, CancelButton, Escape };
    explicit WaitWatch(Press press = Press::Nothing, int afterShownMs = 200);

    int ticks() const { return ticks_; }
    qint64 longestGapMs() const { return longestGap_; }
    // Texts of the progress window, in the order they showed.
    const QStringList& texts() const { return texts_; }
    bool pressed() const { return pressed_; }
    // Runs once the progress window shows, before Cancel: what a user might try meanwhile.
    void meanwhile(std::function<void()> attempt) { meanwhile_ = std::move(attempt); }

  private:
    void tick();

    Press press_;
    int afterShownMs_;
    QTimer timer_;
    QElapsedTimer sinceTick_;
    QElapsedTimer sinceShown_;
    int ticks_ = 0;
    qint64 longestGap_ = 0;
    QStringList texts_;
    bool pressed_ = false;
    std::function<void()> meanwhile_;
};

}  // namespace reliability
