/*
 * Relays TCP between clients and one server, with a single thread in run() owning every
 * connection. Each round polls the sockets, reads what arrived into the lane for its direction,
 * stamped with the time it may leave, then writes the chunks that are due and drops finished
 * pairs. The public calls touch no connection: they change atomics, and those that must take
 * effect at once also write a byte to a pipe that ends the poll.
 */
#include "turn_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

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

// One direction of one connection: what was read, waiting for its time to be written.
struct Lane {
    // The two lanes of a pair use the same two descriptors crosswise, so closing both `from` ends
    // closes the whole pair once.
    int from = -1;
    int to = -1;
    std::deque<Chunk> waiting;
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

void TurnProxy::run() {
    // Held by pointer so that a Pair stays put when the vector grows: `lanes` keeps pointers into
    // pairs while new ones are added in the same round.
    std::vector<std::unique_ptr<Pair>> pairs;
    std::vector<int> held;  // connections accepted while paused
    while (!stop_) {
        // Slots 0 and 1 are fixed, so lane i is found at fds[i + 2].
        std::vector<pollfd> fds{{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        std::vector<Lane*> lanes;
        const auto now = Clock::now();
        // With nothing waiting, the poll has no time limit and ends only on traffic or a wake.
        int timeout = -1;
        const auto until = pausedUntil_.load();
        if (now < until) {
            // Only the clock, a new connection or a call ends this wait; nothing is read or written.
            timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(until - now).count());
            ::poll(fds.data(), fds.size(), timeout);
            if (fds[1].revents & POLLIN) drain(wake_[0]);
            if (fds[0].revents & POLLIN) {
                const int client = ::accept(listener_, nullptr, nullptr);
                if (client >= 0) held.push_back(client);
            }
            // Starts over to read the stop flag and the deadline again, since the pause may have
            // been ended or extended.
            continue;
        }
        for (const int fd : held) ::close(fd);
        held.clear();
        for (auto& pair : pairs)
            for (Lane* lane : {&pair->up, &pair->down}) {
                // A closed lane is left out, as its end of stream would make every poll return at
                // once.
                if (!lane->closed) {
                    fds.push_back({lane->from, POLLIN, 0});
                    lanes.push_back(lane);
                }
                if (!lane->waiting.empty()) {
                    const auto left =
                        std::chrono::duration_cast<std::chrono::milliseconds>(lane->waiting.front().due - now)
                            .count();
                    // Keeps the shortest wait: fronts due in 30 and 12 ms give 12, and one overdue
                    // gives 0.
                    timeout = timeout < 0 ? static_cast<int>(std::max<long>(0, left))
                                          : std::min(timeout, static_cast<int>(std::max<long>(0, left)));
                }
            }
        ::poll(fds.data(), fds.size(), timeout);
        if (fds[1].revents & POLLIN) drain(wake_[0]);
        // A pause that began while polling holds what arrived since.
        if (Clock::now() < pausedUntil_.load()) continue;
        if (fds[0].revents & POLLIN) {
            const int client = ::accept(listener_, nullptr, nullptr);
            const int server = client >= 0 ? connectTo(host_, serverPort_) : -1;
            if (server >= 0) {
                const int on = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                auto pair = std::make_unique<Pair>();
                pair->up = {client, server, {}, false};
                pair->down = {server, client, {}, false};
                pairs.push_back(std::move(pair));
            } else if (client >= 0) {
                ::close(client);
            }
        }
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            // A hang-up or error also goes on to the read, whose result then closes the lane.
            if (!(fds[i + 2].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            Lane* lane = lanes[i];
            char buffer[65536];
            const ssize_t n = ::read(lane->from, buffer, sizeof buffer);
            if (n <= 0) {
                lane->closed = true;
                continue;
            }
            for (auto& pair : pairs) {
                // Only the first chunk after an answer counts: client, client, server, client
                // makes two turns.
                if (lane == &pair->up && pair->answered) {
                    ++turns_;
                    pair->answered = false;
                }
                if (lane == &pair->down) pair->answered = true;
            }
            lane->waiting.push_back({Clock::now() + delay_, std::vector<char>(buffer, buffer + n)});
        }
        // Taken after the reads, so with a delay of zero a chunk goes out in the round that read
        // it.
        const auto later = Clock::now();
        for (auto& pair : pairs)
            for (Lane* lane : {&pair->up, &pair->down})
                while (!lane->waiting.empty() && lane->waiting.front().due <= later) {
                    const auto& bytes = lane->waiting.front().bytes;
                    std::size_t sent = 0;
                    // A write may take only part of the bytes, so it goes on from where the last
                    // one stopped.
                    while (sent < bytes.size()) {
                        const ssize_t n = ::write(lane->to, bytes.data() + sent, bytes.size() - sent);
                        if (n <= 0) break;
                        sent += static_cast<std::size_t>(n);
                    }
                    lane->waiting.pop_front();
                }
        // A side that closed ends the pair once what it sent has gone on.
        for (auto it = pairs.begin(); it != pairs.end();) {
            // Either side ending is enough: once its own bytes are written, both sockets close,
            // even if the other lane still has chunks waiting.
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
    // On stopping, chunks still waiting are dropped, whatever their due time.
    for (auto& pair : pairs) {
        ::close(pair->up.from);
        ::close(pair->down.from);
    }
    for (const int fd : held) ::close(fd);
}

}  // namespace testsupport
