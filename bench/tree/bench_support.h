// Clock, peak memory and the figure lines of the tree benchmarks.
#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

namespace treebench {

class Stopwatch {
  public:
    double seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }
    void restart() { start_ = Clock::now(); }

  private:
    using Clock = std::chrono::steady_clock;
    Clock::time_point start_ = Clock::now();
};

// Peak resident memory of this process so far, in MB.
inline double peakRssMb() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kilobytes = 0;
            status >> kilobytes;
            return kilobytes / 1024.0;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

inline void report(const std::string& name, const std::string& metric, double value,
                   const std::string& unit) {
    std::printf("bench %s %s %.3f %s\n", name.c_str(), metric.c_str(), value, unit.c_str());
    std::fflush(stdout);
}

}  // namespace treebench
