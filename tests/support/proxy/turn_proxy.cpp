#include "turn_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <stdexcept>
#include <vector>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// The delay is the same for every chunk, so a lane's queue is in order of due time and its front
// is the next to go.
struct Chunk {
    Clock::time_point due;
    std::vector<char> bytes;
};

// What one direction holds in flight before it stops reading, as a TCP window does: a reader
// that does not read holds up only its own connection's sender, never another connection.
constexpr std::size_t kWindow = 4 << 20;

// One direction of one connection: what was read, waiting for its time to be written.
struct Lane {
    int from = -1;
    int to = -1;
    std::deque<Chunk> waiting;
    std::size_t written = 0;   // of the front chunk
    std::size_t inFlight = 0;  // bytes in `waiting`, less those written
    bool blocked = false;      // `to` took no more; written on once it can
    // Set at end of stream or on a read error; chunks already waiting are still written.
    bool closed = false;
};

struct Pair {
    Lane up;               // client to server
    Lane down;             // server to client
    // Starts true so that the client's first bytes count as a turn even when the server has said
    // nothing.
    bool answered = true;  // the server spoke since the client last did
};

int connectTo(const std::string& host, int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET, host.c_str(), &address.sin_addr);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    // Without this, small writes could be held back to be merged, adding a wait beyond the set
    // delay.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return fd;
}

void nonBlocking(int fd) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Writes what is due without waiting; a full socket leaves the rest for when it takes more.
void writeDue(Lane& lane, Clock::time_point now) {
    lane.blocked = false;
    while (!lane.waiting.empty() && lane.waiting.front().due <= now) {
        const auto& bytes = lane.waiting.front().bytes;
        while (lane.written < bytes.size()) {
            const ssize_t n = ::write(lane.to, bytes.data() + lane.written, bytes.size() - lane.written);
            if (n <= 0) {
                // Full (or gone: the reading side then sees the end).
                lane.blocked = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
                if (!lane.blocked) {
                    lane.waiting.clear();
                    lane.inFlight = 0;
                    lane.closed = true;
                }
                return;
            }
            lane.written += static_cast<std::size_t>(n);
            lane.inFlight -= static_cast<std::size_t>(n);
        }
        lane.waiting.pop_front();
        lane.written = 0;
    }
}

// Takes what the wake pipe holds (what is left wakes the next poll again), so that it does not
// wake every poll after.
void drain(int fd) {
    char bytes[64];
    if (::read(fd, bytes, sizeof bytes) < 0) {
        // Nothing was there after all; the next poll says so.
    }
}

}  // namespace

TurnProxy::TurnProxy(const std::string& host, int port, std::chrono::milliseconds delay)
    : host_(host), serverPort_(port), delay_(delay) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left at 0, so the kernel picks a free one and getsockname tells which.
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 || ::pipe(wake_) != 0)
        throw std::runtime_error("the proxy cannot listen");
    port_ = ntohs(address.sin_port);
    // Started last, because run() uses the listener and the pipe from its first round.
    thread_ = std::thread(&TurnProxy::run, this);
}

TurnProxy::~TurnProxy() {
    // The flag goes up before the wake, so the woken thread sees it; the descriptors are closed
    // only after the join, when nothing polls them.
    stop_ = true;
    wake();
    thread_.join();
    ::close(listener_);
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void TurnProxy::wake() {
    if (::write(wake_[1], "x", 1) != 1) {
        // The pipe is full, so the thread wakes anyway.
    }
}

void TurnProxy::pause(std::chrono::milliseconds atMost) {
    // Stored before the wake, so the thread finds the new deadline when it looks again.
    pausedUntil_ = Clock::now() + atMost;
    wake();
}

void TurnProxy::resume() {
    pausedUntil_ = Clock::time_point{};
    wake();
}

void TurnProxy::holdNewConnections() {
    holdNew_ = true;
    wake();
}

void TurnProxy::releaseNewConnections() {
    holdNew_ = false;
    wake();
}

void TurnProxy::run() {
    std::vector<std::unique_ptr<Pair>> pairs;
    std::vector<int> held;     // connections accepted while paused
    std::vector<int> waiting;  // connections accepted while new ones are held
    const auto pairUp = [&](int client) {
        const int server = connectTo(host_, serverPort_);
        if (server < 0) {
            ::close(client);
            return;
        }
        const int on = 1;
        ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        nonBlocking(client);
        nonBlocking(server);
        auto pair = std::make_unique<Pair>();
        pair->up.from = pair->down.to = client;
        pair->down.from = pair->up.to = server;
        pairs.push_back(std::move(pair));
    };
    while (!stop_) {
        std::vector<pollfd> fds{{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        std::vector<Lane*> lanes;
        const auto now = Clock::now();
        int timeout = -1;
        const auto until = pausedUntil_.load();
        if (now < until) {
            // Only the clock, a new connection or a call ends this wait; nothing is read or written.
            timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
            ::poll(fds.data(), fds.size(), timeout);
            if (fds[1].revents & POLLIN) drain(wake_[0]);
            if (fds[0].revents & POLLIN) {
                const int client = ::accept(listener_, nullptr, nullptr);
                if (client >= 0) {
                    ++connections_;
                    held.push_back(client);
                }
            }
            continue;
        }
        for (const int fd : held) ::close(fd);
        held.clear();
        // Each lane reads while its window has room and writes when its socket takes more.
        std::vector<Lane*> writers;
        for (auto& pair : pairs)
            for (Lane* lane : {&pair->up, &pair->down}) {
                if (!lane->closed && lane->inFlight < kWindow) {
                    fds.push_back({lane->from, POLLIN, 0});
                    lanes.push_back(lane);
                }
                if (lane->blocked) {
                    writers.push_back(lane);
                } else if (!lane->waiting.empty()) {
                    const auto left =
                        std::chrono::duration_cast<std::chrono::milliseconds>(lane->waiting.front().due - now)
                            .count();
                    timeout = timeout < 0 ? static_cast<int>(std::max<long>(0, left))
                                          : std::min(timeout, static_cast<int>(std::max<long>(0, left)));
                }
            }
        const std::size_t firstWriter = fds.size();
        for (Lane* lane : writers) fds.push_back({lane->to, POLLOUT, 0});
        ::poll(fds.data(), fds.size(), timeout);
        if (fds[1].revents & POLLIN) drain(wake_[0]);
        // A pause that began while polling holds what arrived since.
        if (Clock::now() < pausedUntil_.load()) continue;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client >= 0) {
                ++connections_;
                waiting.push_back(client);
            }
        }
        if (!holdNew_) {
            for (const int client : waiting) pairUp(client);
            waiting.clear();
        }
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            if (!(fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Lane* lane = lanes[i];
            char buffer[65536];
            const ssize_t n = ::read(lane->from, buffer, sizeof buffer);
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) continue;
            if (n <= 0) {
                lane->closed = true;
                continue;
            }
            for (auto& pair : pairs) {
                if (lane == &pair->up && pair->answered) {
                    ++turns_;
                    pair->answered = false;
                }
                if (lane == &pair->down) pair->answered = true;
            }
            lane->waiting.push_back({Clock::now() + delay_, std::vector<char>(buffer, buffer + n)});
            lane->inFlight += static_cast<std::size_t>(n);
        }
        for (std::size_t i = 0; i < writers.size(); ++i)
            if (fds[firstWriter + i].revents) writers[i]->blocked = false;
        const auto later = Clock::now();
        for (auto& pair : pairs)
            for (Lane* lane : {&pair->up, &pair->down})
                if (!lane->blocked) writeDue(*lane, later);
        // A side that closed ends the pair once what it sent has gone on.
        for (auto it = pairs.begin(); it != pairs.end();) {
            Pair& pair = **it;
            if ((pair.up.closed && pair.up.waiting.empty()) ||
                (pair.down.closed && pair.down.waiting.empty())) {
                ::close(pair.up.from);
                ::close(pair.down.from);
                it = pairs.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& pair : pairs) {
        ::close(pair->up.from);
        ::close(pair->down.from);
    }
    for (const int fd : held) ::close(fd);
    for (const int fd : waiting) ::close(fd);
}

}  // namespace testsupport
