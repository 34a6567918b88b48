// The longest gap between the ticks of a 10 ms timer on the window's thread: how long the window
// went without answering.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace bench {

class StallMeter : public QObject {
  public:
    StallMeter();
    void reset();
    qint64 longestMs() const { return longest_; }

  private:
    QTimer timer_;
    QElapsedTimer sinceTick_;
    qint64 longest_ = 0;
};

}  // namespace bench
