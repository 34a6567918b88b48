/*
 * Each timeout restarts one elapsed clock and keeps the larger interval, so an idle event loop
 * still reads about 10.
 */
#include "stall_meter.h"

namespace bench {

StallMeter::StallMeter() {
    timer_.setInterval(10);
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, [this] { longest_ = std::max(longest_, sinceTick_.restart()); });
    sinceTick_.start();
    timer_.start();
}

void StallMeter::reset() {
    longest_ = 0;
    sinceTick_.restart();
}

}  // namespace bench
