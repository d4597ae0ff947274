// One connected TCP socket of a peer link. Receives complete on the worker
// pool (an Asio wait for readability, then one non-blocking read); sends and
// connects run on the caller's thread with bounded waits (poll, send with
// MSG_NOSIGNAL). Close shuts the socket down from any thread, which wakes its
// pending receive and every sender; the descriptor is closed only with the
// object, so no thread ever writes to a reused descriptor number.
#pragma once

#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "AppCore/ByteIO.h"
#include "net/Address.h"
#include "net/WorkerPool.h"

class TSocket {
public:
    using TClock = std::chrono::steady_clock;

    // Wraps an accepted socket of the pool's context.
    TSocket(std::shared_ptr<TWorkerPool> APool, asio::ip::tcp::socket ASocket);
    ~TSocket();
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;

    struct TConnectResult {
        std::shared_ptr<TSocket> Socket;  // empty on failure
        bool TimedOut = false;
        int Error = 0;  // errno of a failure
    };
    // Connects to the address within `ATimeout`.
    static TConnectResult Connect(const std::shared_ptr<TWorkerPool>& APool, const TIPv4& AIP, uint16_t APort,
                                  std::chrono::milliseconds ATimeout);

    // Shuts the socket down; true for the call that did it.
    bool Close();
    bool Closed() const { return closed_.load(); }
    // Ends this side's sending after what was sent (the peer reads it, then
    // the end) and keeps receiving; the socket stays open.
    void ShutdownSend();
    // Holds a send's last partial segment back until more bytes or the end
    // of sending follow (at most 200 ms, the system's limit), so that an
    // answer and its end leave together.
    void HoldPartialSegments();

    // The peer's address and port, read when the socket was made.
    const std::string& RemoteIP() const { return remoteIP_; }
    uint16_t RemotePort() const { return remotePort_; }

    struct TSendResult {
        int64_t Sent = 0;  // bytes that went out
        bool Complete = false;
        bool TimedOut = false;
        int Error = 0;  // errno when the send failed
    };
    // Sends `AHead` then `ABody` as one stream of bytes, waiting for room in the
    // socket until `ADeadline`.
    TSendResult Send(TByteView AHead, TByteView ABody, TClock::time_point ADeadline);

    // One non-blocking read into the buffer: bytes read, 0 when the peer
    // closed, -1 with errno otherwise (EAGAIN: nothing yet).
    ptrdiff_t Receive(uint8_t* ABuffer, size_t ASize);

    // Calls `AOnReady(error)` on a pool worker once the socket is readable (or
    // closed). One wait at a time; false when the pool no longer runs.
    bool WaitReadable(std::function<void(const asio::error_code&)> AOnReady);

    const std::shared_ptr<TWorkerPool>& Pool() const { return pool_; }

private:
    void ReadPeer();

    std::shared_ptr<TWorkerPool> pool_;
    asio::ip::tcp::socket socket_;
    const int fd_;
    std::atomic<bool> closed_{false};
    std::string remoteIP_;
    uint16_t remotePort_ = 0;
};

// The text of an errno value, for log lines.
std::string ErrnoText(int AError);
