/*
 * Runs connects and sends with blocking semantics over a non-blocking descriptor: each tries the
 * system call first and falls back to poll, bounded by one absolute deadline, when the kernel
 * cannot go on. socket_ owns the descriptor and is used to wait for readability, while the bytes
 * move through direct calls on fd_. A receive is therefore a WaitReadable followed by a Receive
 * from its callback. closed_ is the state shared between threads: Close sets it once, and Send
 * looks at it before every attempt.
 */
#include "net/Socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/SysCall.h"

namespace {

// Clamps the time left to 0 through 1 << 30 ms so that it fits poll's int argument. A deadline 5
// ms in the past gives 0, an immediate check; passing -5 would make poll wait without limit.
int RemainingMs(TSocket::TClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TSocket::TClock::now()).count();
    return left <= 0 ? 0 : (left > 1 << 30 ? 1 << 30 : static_cast<int>(left));
}

// Waits until the descriptor reports one of `events` or the deadline passes;
// false on a time-out.
bool PollUntil(int fd, short events, TSocket::TClock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        // The time left is computed anew on each pass, so repeated signals cannot stretch the wait
        // beyond the deadline.
        const int rc = ::poll(&p, 1, RemainingMs(deadline));
        // Errors and hang-ups also count as ready, so true means "try the call again", not that it
        // will succeed.
        if (rc > 0) return true;
        if (rc == 0) return false;
        if (errno != EINTR) return true;  // the next call reports the failure
    }
}

}  // namespace

std::string ErrnoText(int AError) {
    char buf[256];
    // The GNU form returns the text, which may or may not be in buf.
    return std::string(::strerror_r(AError, buf, sizeof buf));
}

// fd_ is read from socket_ and not from the moved-from argument, which relies on socket_ being
// declared before fd_ in the class.
TSocket::TSocket(std::shared_ptr<TWorkerPool> APool, asio::ip::tcp::socket ASocket)
    : pool_(std::move(APool)), socket_(std::move(ASocket)), fd_(socket_.native_handle()) {
    ::fcntl(fd_, F_SETFD, FD_CLOEXEC);
    asio::error_code ec;
    socket_.non_blocking(true, ec);
    const int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ReadPeer();
}

TSocket::~TSocket() {
    // The error-code overload keeps a failed close from throwing out of the destructor.
    asio::error_code ec;
    socket_.close(ec);
}

// Leaves the address empty and the port 0 when the peer is already gone or is not IPv4.
void TSocket::ReadPeer() {
    sockaddr_in addr{};
    socklen_t len = sizeof addr;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0 || addr.sin_family != AF_INET) return;
    char text[INET_ADDRSTRLEN] = {};
    if (::inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text)) remoteIP_ = text;
    remotePort_ = ntohs(addr.sin_port);
}

TSocket::TConnectResult TSocket::Connect(const std::shared_ptr<TWorkerPool>& APool, const TIPv4& AIP,
                                         uint16_t APort, std::chrono::milliseconds ATimeout) {
    TConnectResult result;
    const auto deadline = TClock::now() + ATimeout;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        result.Error = errno;
        return result;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(APort);
    // The four bytes are copied unswapped, so AIP must hold them in network order, first octet
    // first.
    std::memcpy(&addr.sin_addr, AIP.data(), 4);
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    // An interrupted connect carries on in the kernel just like one in progress, so both are
    // waited for and not called again.
    if (rc != 0 && (errno == EINPROGRESS || errno == EINTR)) {
        if (!PollUntil(fd, POLLOUT, deadline)) {
            ::close(fd);
            result.TimedOut = true;
            return result;
        }
        // Writability only tells that the attempt has ended; SO_ERROR holds its outcome. It is put
        // back into errno because the failure branch below reads it from there.
        int err = 0;
        socklen_t len = sizeof err;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        rc = err == 0 ? 0 : -1;
        errno = err;
    }
    if (rc != 0) {
        result.Error = errno;
        ::close(fd);
        return result;
    }
    try {
        asio::ip::tcp::socket s(APool->Context());
        s.assign(asio::ip::tcp::v4(), fd);
        result.Socket = std::make_shared<TSocket>(APool, std::move(s));
    } catch (const std::system_error& e) {
        result.Error = e.code().value();
        ::close(fd);
    }
    return result;
}

bool TSocket::Close() {
    // The exchange lets exactly one of several racing callers do the shutdown and return true.
    if (closed_.exchange(true)) return false;
    ::shutdown(fd_, SHUT_RDWR);
    return true;
}

void TSocket::ShutdownSend() {
    if (!closed_) ::shutdown(fd_, SHUT_WR);
}

void TSocket::HoldPartialSegments() {
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_CORK, &on, sizeof on);
}

TSocket::TSendResult TSocket::Send(TByteView AHead, TByteView ABody, TClock::time_point ADeadline) {
    TSendResult r;
    iovec iov[2] = {{const_cast<uint8_t*>(AHead.data()), AHead.size()},
                    {const_cast<uint8_t*>(ABody.data()), ABody.size()}};
    const size_t total = AHead.size() + ABody.size();
    // An empty head is skipped at the start; with both views empty the loop never runs and the
    // send counts as complete.
    size_t first = iov[0].iov_len == 0 ? 1 : 0;
    while (static_cast<size_t>(r.Sent) < total) {
        if (closed_) {
            r.Error = EPIPE;
            return r;
        }
        msghdr msg{};
        msg.msg_iov = iov + first;
        msg.msg_iovlen = 2 - first;
        const ssize_t n = ::sendmsg(fd_, &msg, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            r.Sent += n;
            size_t done = static_cast<size_t>(n);
            // Steps over the buffers that went out whole, then trims the one cut short. With a
            // head of 4 bytes, a body of 10 and n = 6, the head is used up, done falls to 2, and
            // the next pass sends the body from offset 2 with 8 bytes left.
            while (first < 2 && done >= iov[first].iov_len) {
                done -= iov[first].iov_len;
                ++first;
            }
            if (first < 2) {
                iov[first].iov_base = static_cast<uint8_t*>(iov[first].iov_base) + done;
                iov[first].iov_len -= done;
            }
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // The deadline is consulted only when the socket has no room; bytes that went out
            // earlier stay counted in r.Sent after a time-out.
            if (!PollUntil(fd_, POLLOUT, ADeadline)) {
                r.TimedOut = true;
                return r;
            }
            continue;
        }
        r.Error = n < 0 ? errno : EPIPE;
        return r;
    }
    r.Complete = true;
    return r;
}

ptrdiff_t TSocket::Receive(uint8_t* ABuffer, size_t ASize) {
    return platform::RetryInterrupted([&] { return ::recv(fd_, ABuffer, ASize, MSG_DONTWAIT); });
}

bool TSocket::WaitReadable(std::function<void(const asio::error_code&)> AOnReady) {
    if (!pool_->Running()) return false;
    // The handler holds the pool but not this socket, so AOnReady must itself capture whatever has
    // to live until it runs. TBusy comes first so that the whole callback counts as a busy worker.
    socket_.async_wait(asio::ip::tcp::socket::wait_read, [pool = pool_, f = std::move(AOnReady)](const asio::error_code& ec) {
        TWorkerPool::TBusy busy(*pool);
        f(ec);
    });
    return true;
}
