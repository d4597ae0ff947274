// Loopback helpers for the network tests: a recording command handler, raw
// peers that misbehave on purpose (stop reading, reset, close), and frames.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AppCore/Paths.h"
#include "net/IClient.h"
#include "support/NullHandler.h"

namespace netkit {

using namespace std::chrono_literals;
// Waits for events that must happen; long enough never to be the reason a
// test passes or fails on a loaded machine.
constexpr auto kEventWait = 20s;

// Polls a condition that no event announces.
template <class Pred>
bool WaitUntil(Pred pred) {
    const auto end = std::chrono::steady_clock::now() + kEventWait;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// Data folders under a test folder, so the core's own logs can be read.
struct TestPaths : IBasePaths {
    std::string root;
    explicit TestPaths(std::string r) : root(std::move(r)) {}
    std::string GetPathBlockChain() const override { return root + "/bc"; }
    std::string GetPathLog() const override { return root + "/log"; }
    std::string GetPathCryptoContainer() const override { return root + "/cc"; }
    std::string GetPathFastIndex() const override { return root + "/fi"; }
};

inline TBytes Frame(TByteView body) {
    ByteWriter w(4 + body.size());
    w.Put(static_cast<int32_t>(body.size()));
    w.PutBytes(body);
    return w.Take();
}
inline TBytes Text(const std::string& s) { return TBytes(s.begin(), s.end()); }

// Records what reaches the handler and wakes waiters.
struct RecordingHandler : public TNullHandler {
    std::mutex mu;
    std::condition_variable cv;
    std::vector<TBytes> frames;
    std::vector<std::string> connects;
    // Runs before a frame is recorded (echo, throw, block ...).
    std::function<void(const std::shared_ptr<IClient>&, const TBytes&)> onFrame;
    bool terminated = false;

    void HandleReceiveTCPData(const std::shared_ptr<IClient>& From, TBytes ABytes) override {
        if (onFrame) onFrame(From, ABytes);
        std::lock_guard lock(mu);
        frames.push_back(std::move(ABytes));
        cv.notify_all();
    }
    void HandleConnectClient(const std::string& ClientName) override {
        std::lock_guard lock(mu);
        connects.push_back(ClientName);
        cv.notify_all();
    }
    bool GetisTerminated() override {
        std::lock_guard lock(mu);
        return terminated;
    }

    template <class Pred>
    bool WaitFor(Pred pred) {
        std::unique_lock lock(mu);
        return cv.wait_for(lock, kEventWait, pred);
    }
    size_t FrameCount() {
        std::lock_guard lock(mu);
        return frames.size();
    }
};

// A counter of events raised on other threads.
struct EventCount {
    std::mutex mu;
    std::condition_variable cv;
    int n = 0;
    void Raise() {
        std::lock_guard lock(mu);
        ++n;
        cv.notify_all();
    }
    bool WaitAtLeast(int want) {
        std::unique_lock lock(mu);
        return cv.wait_for(lock, kEventWait, [&] { return n >= want; });
    }
    int Get() {
        std::lock_guard lock(mu);
        return n;
    }
};

inline sockaddr_in Loopback(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

inline uint16_t BoundPort(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// A plain blocking socket on our side of a test link.
struct RawSocket {
    int fd = -1;
    RawSocket() = default;
    explicit RawSocket(int f) : fd(f) {}
    RawSocket(RawSocket&& o) noexcept : fd(o.fd) { o.fd = -1; }
    RawSocket& operator=(RawSocket&& o) noexcept {
        std::swap(fd, o.fd);
        return *this;
    }
    ~RawSocket() { Close(); }
    void Close() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }

    static RawSocket Connect(uint16_t port) {
        RawSocket s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const sockaddr_in a = Loopback(port);
        EXPECT_EQ(::connect(s.fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0) << std::strerror(errno);
        return s;
    }
    // The smallest receive buffer, so a peer that stops reading fills up fast.
    void ShrinkReceiveBuffer() {
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    }
    bool SendAll(TByteView b) {
        size_t done = 0;
        while (done < b.size()) {
            const ssize_t n = ::send(fd, b.data() + done, b.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }
    // Exactly n bytes, or fewer when the peer closes or nothing comes in time.
    TBytes Receive(size_t n) {
        TBytes out;
        while (out.size() < n && Readable()) {
            uint8_t buf[65536];
            const ssize_t got = ::recv(fd, buf, std::min(sizeof buf, n - out.size()), 0);
            if (got <= 0) break;
            out.insert(out.end(), buf, buf + got);
        }
        return out;
    }
    // True when the peer has closed (end of stream or reset) in time.
    bool SeesClose() {
        while (Readable()) {
            uint8_t buf[4096];
            const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
            if (got <= 0) return true;
        }
        return false;
    }
    // Closes with a reset instead of an orderly end.
    void Reset() {
        const linger l{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        Close();
    }
    bool Readable() {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kEventWait).count())) > 0;
    }
};

// A listening socket on 127.0.0.1; with listen false the port is only bound,
// so connects to it are refused until Listen.
struct RawListener {
    RawSocket sock;
    uint16_t port = 0;
    explicit RawListener(bool listen = true) {
        sock = RawSocket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const int one = 1;
        ::setsockopt(sock.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        const sockaddr_in a = Loopback(0);
        EXPECT_EQ(::bind(sock.fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
        port = BoundPort(sock.fd);
        if (listen) Listen();
    }
    void Listen() { EXPECT_EQ(::listen(sock.fd, 64), 0); }
    RawSocket Accept() {
        if (!sock.Readable()) return RawSocket();
        return RawSocket(::accept4(sock.fd, nullptr, nullptr, SOCK_CLOEXEC));
    }
};

}  // namespace netkit
