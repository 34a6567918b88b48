/*
 * Measures time and memory, prints figures and runs work in forked children for the benchmark
 * programs. A child inherits the parent's state, does the work, flushes its own output and leaves
 * by exit code, which the parent waits for and turns into a bool. Nothing else comes back from it,
 * so figures must be printed inside the work.
 */
#include "bench/support/bench_support.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace bench {

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double statusMb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == field) {
            double kilobytes = 0;
            status >> kilobytes;
            // The file counts in kB, so 2048 becomes 2.0.
            return kilobytes / 1024.0;
        }
        status.ignore(1 << 20, '\n');
    }
    return 0;
}

double peakRssMb() {
    return statusMb("VmHWM:");
}

void report(const std::string& name, const std::string& metric, double value, const std::string& unit,
            int decimals) {
    std::printf("bench %s %s %.*f %s\n", name.c_str(), metric.c_str(), decimals, value, unit.c_str());
    std::fflush(stdout);
}

bool isolated(const std::function<void()>& work) {
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        try {
            work();
        } catch (const std::exception& failure) {
            std::fprintf(stderr, "bench failed: %s\n", failure.what());
            std::_Exit(1);
        }
        // _Exit skips the exit handlers and static destructors inherited from the parent, and
        // stdio's flush with them.
        std::fflush(stdout);
        std::_Exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal counts as failed too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void isolatedOrExit(const std::function<void()>& work) {
    if (!isolated(work)) std::exit(1);
}

std::map<std::string, std::string> readFixtureEnv(const std::string& path, const std::string& starter) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path + "; start the server with " + starter);
    std::map<std::string, std::string> values;
    // Splits at the first '=', so A=b=c gives A the value b=c; other lines are skipped and a
    // repeated key keeps its last value.
    for (std::string line; std::getline(in, line);)
        if (const auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

}  // namespace bench
