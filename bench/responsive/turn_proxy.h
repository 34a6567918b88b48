// A TCP proxy of the benchmark's own in front of the database server: it counts round trips (each
// time the client speaks again after the server answered) and can hold each direction back by a
// fixed delay, as a slow link does. It runs on a thread of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace bench {

class TurnProxy {
  public:
    TurnProxy(const std::string& host, int port, std::chrono::milliseconds delay);
    ~TurnProxy();
    TurnProxy(const TurnProxy&) = delete;
    TurnProxy& operator=(const TurnProxy&) = delete;

    int port() const { return port_; }
    // Round trips on every connection since the last reset.
    long turns() const { return turns_; }
    void resetTurns() { turns_ = 0; }

  private:
    void run();

    std::string host_;
    int serverPort_;
    std::chrono::milliseconds delay_;
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<long> turns_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace bench
