// A TCP proxy on 127.0.0.1 in front of a test server: it counts round trips (each time the client
// speaks again after the server answered) and connections, can hold each direction back by a fixed
// delay, as a slow link does, and can stop forwarding for a while, as a dead link does. Each
// connection has a window of its own, as over TCP: one that its reader leaves unread holds up
// no other. It runs on a thread of its own.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace testsupport {

class TurnProxy {
  public:
    TurnProxy(const std::string& host, int port, std::chrono::milliseconds delay);
    ~TurnProxy();
    TurnProxy(const TurnProxy&) = delete;
    TurnProxy& operator=(const TurnProxy&) = delete;

    int port() const { return port_; }
    // Round trips on every connection since the last reset.
    long turns() const { return turns_; }
    // Connections accepted since the last reset.
    long connections() const { return connections_; }
    void resetTurns() {
        turns_ = 0;
        connections_ = 0;
    }

    // Stops forwarding in both directions until resume(), or `atMost` later so that no test
    // waits forever: bytes stay where they are (nothing is lost), and connections opened meanwhile
    // get nowhere and are closed on resuming. Traffic that arrives after pause() returns is held.
    void pause(std::chrono::milliseconds atMost);
    void resume();
    // New connections are accepted but reach no server until released, as a server slow to answer
    // a sign-in; connections already open go on meanwhile.
    void holdNewConnections();
    void releaseNewConnections();

  private:
    using Clock = std::chrono::steady_clock;
    void run();
    void wake();

    std::string host_;
    int serverPort_;
    std::chrono::milliseconds delay_;
    int listener_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::atomic<long> turns_{0};
    std::atomic<long> connections_{0};
    std::atomic<bool> holdNew_{false};
    std::atomic<bool> stop_{false};
    // Forwarding stays stopped while now is before this; the epoch means forwarding.
    std::atomic<Clock::time_point> pausedUntil_{};
    std::thread thread_;
};

}  // namespace testsupport
