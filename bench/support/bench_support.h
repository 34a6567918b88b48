// Clocks, peak memory, the "bench NAME METRIC VALUE UNIT" lines, runs in a process of their own
// and the test servers' fixture files, for every benchmark program.
#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>

namespace bench {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start);
double msSince(Clock::time_point start);

class Stopwatch {
  public:
    double seconds() const { return secondsSince(start_); }
    void restart() { start_ = Clock::now(); }

  private:
    Clock::time_point start_ = Clock::now();
};

// A size field of /proc/self/status ("VmHWM:", "VmRSS:"), in MB; 0 when it is missing.
double statusMb(const char* field);
// Peak resident memory of this process so far, in MB.
double peakRssMb();

// One figure line on stdout, flushed at once, so a run that dies later still leaves its figures.
void report(const std::string& name, const std::string& metric, double value, const std::string& unit,
            int decimals = 3);

// The figure lines of one benchmark name.
class Reporter {
  public:
    explicit Reporter(std::string name) : name_(std::move(name)) {}
    void operator()(const std::string& metric, double value, const std::string& unit,
                    int decimals = 3) const {
        report(name_, metric, value, unit, decimals);
    }

  private:
    std::string name_;
};

// Runs `work` in a child process, so its peak memory is its own, and waits for it; true when it
// ran to the end. A failure is told on stderr.
bool isolated(const std::function<void()>& work);
// The same, but a failed child ends this process too, so no figure follows a missing one.
void isolatedOrExit(const std::function<void()>& work);

// The KEY=VALUE lines of a test server's fixture.env; `starter` names the script that writes it,
// for the message when it is missing.
std::map<std::string, std::string> readFixtureEnv(const std::string& path, const std::string& starter);

}  // namespace bench
