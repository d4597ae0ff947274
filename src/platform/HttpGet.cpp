/*
 * Fetches one address in fixed steps: split the URL, resolve the name, connect, send the request,
 * read until the server closes, split the answer. The time-out becomes one steady-clock deadline
 * at the start, and the waiting steps share it, so time spent early leaves less for the rest. The
 * socket is non-blocking: each step tries its call first and waits in poll only when the call
 * cannot finish at once. The first step that fails sets the error text and ends the request.
 */
#include "platform/HttpGet.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/SysCall.h"

namespace platform {

namespace {

using SteadyClock = std::chrono::steady_clock;

// The defaults stand when the URL gives no port or path. hostHeader keeps the authority as
// written, with brackets and port, for the Host line.
struct Address {
    std::string host;    // without brackets
    std::string port = "80";
    std::string path = "/";
    std::string hostHeader;
};

bool ParseUrl(const std::string& url, Address& a, std::string& error) {
    static const std::string scheme = "http://";
    if (url.size() < scheme.size() || strncasecmp(url.c_str(), scheme.c_str(), scheme.size()) != 0) {
        error = "not an http:// address";
        return false;
    }
    const std::string rest = url.substr(scheme.size());
    const size_t slash = rest.find('/');
    const std::string authority = rest.substr(0, slash);
    if (slash != std::string::npos) a.path = rest.substr(slash);
    // Path and authority go into the request text unchanged, so a CR or LF here would start a
    // header line of its own.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) {
            error = "the address holds blanks or control characters";
            return false;
        }
    std::string portText;
    if (authority.starts_with("[")) {
        const size_t close = authority.find(']');
        if (close == std::string::npos) {
            error = "unclosed [ in the address";
            return false;
        }
        a.host = authority.substr(1, close - 1);
        const std::string after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after[0] != ':') {
                error = "bad port";
                return false;
            }
            portText = after.substr(1);
        }
    } else {
        // The first colon splits, so an IPv6 address needs brackets: "fe80::1" gives the port text
        // ":1", which is refused below.
        const size_t colon = authority.find(':');
        a.host = authority.substr(0, colon);
        if (colon != std::string::npos) portText = authority.substr(colon + 1);
    }
    if (a.host.empty() || authority.find('@') != std::string::npos) {
        error = "no host in the address";
        return false;
    }
    // An empty port, as in "host:", keeps 80.
    if (!portText.empty()) {
        unsigned long port = 0;
        for (char c : portText) {
            // Testing the value before each further digit keeps it from overflowing: "999999" is
            // refused at its sixth digit, when port is already 99999.
            if (c < '0' || c > '9' || port > 65535) {
                error = "bad port";
                return false;
            }
            port = port * 10 + static_cast<unsigned long>(c - '0');
        }
        if (port == 0 || port > 65535) {
            error = "bad port";
            return false;
        }
        // Written anew from the number, so "0080" becomes "80".
        a.port = std::to_string(port);
    }
    a.hostHeader = authority;
    return true;
}

struct AddrInfoFree {
    void operator()(addrinfo* p) const {
        if (p) ::freeaddrinfo(p);
    }
};
using AddrList = std::unique_ptr<addrinfo, AddrInfoFree>;

// Name resolution cannot be given a time-out, so it runs on a thread of its
// own; when the time runs out the thread finishes alone and frees its result.
AddrList Resolve(const Address& a, SteadyClock::time_point deadline, std::string& error) {
    // Owned jointly by the caller and the thread, so it outlives whichever leaves first. mu guards
    // done, abandoned, rc and list.
    struct Job {
        std::mutex mu;
        std::condition_variable cv;
        bool done = false;
        bool abandoned = false;
        int rc = 0;
        addrinfo* list = nullptr;
    };
    auto job = std::make_shared<Job>();
    // Host and port are copied, because the caller's Address may be gone before getaddrinfo
    // returns.
    std::thread([job, host = a.host, port = a.port] {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* list = nullptr;
        const int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &list);
        std::lock_guard lock(job->mu);
        // The caller has stopped waiting, so nobody else would free the list.
        if (job->abandoned) {
            if (rc == 0) ::freeaddrinfo(list);
            return;
        }
        job->rc = rc;
        job->list = rc == 0 ? list : nullptr;
        job->done = true;
        job->cv.notify_all();
    }).detach();
    std::unique_lock lock(job->mu);
    // The condition is tested once more at the deadline, so a result that has just arrived still
    // counts. The flag is set under the same mutex, which leaves exactly one side to free the
    // list.
    if (!job->cv.wait_until(lock, deadline, [&] { return job->done; })) {
        job->abandoned = true;
        error = "no answer within the time limit (resolving " + a.host + ")";
        return nullptr;
    }
    if (job->rc != 0) {
        error = a.host + ": " + ::gai_strerror(job->rc);
        return nullptr;
    }
    return AddrList(job->list);
}

// Rounds down, so less than one millisecond left counts as 0, which is time run out. The cap keeps
// the value within the int that poll takes; WaitFor loops, so a longer wait simply goes on.
int RemainingMs(SteadyClock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left > 1000000 ? 1000000 : left);
}

// Waits for `events` on the socket until the deadline; false when the time ran out.
bool WaitFor(int fd, short events, SteadyClock::time_point deadline) {
    for (;;) {
        const int ms = RemainingMs(deadline);
        if (ms == 0) return false;
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, ms);
        if (rc > 0) return true;
        if (rc < 0 && errno != EINTR) return true;  // the next call reports the error
    }
}

// Closes the descriptor on every way out of HttpGet.
struct Socket {
    int fd = -1;
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
};

// Tries the addresses in list order and stops at the first that connects. A refused one leads to
// the next, but a time-out ends the search, since the deadline is shared by all of them.
bool Connect(const addrinfo* list, SteadyClock::time_point deadline, Socket& s, std::string& error) {
    // Set even when a connection then succeeds, so the text means something only together with
    // false.
    error = "no address to connect to";
    for (const addrinfo* ai = list; ai; ai = ai->ai_next) {
        // Closes the socket of the address that failed before this one.
        if (s.fd >= 0) ::close(s.fd);
        s.fd = ::socket(ai->ai_family, ai->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, ai->ai_protocol);
        if (s.fd < 0) {
            error = std::string("socket: ") + std::strerror(errno);
            continue;
        }
        if (::connect(s.fd, ai->ai_addr, ai->ai_addrlen) == 0) return true;
        if (errno != EINPROGRESS) {
            error = std::string("connect: ") + std::strerror(errno);
            continue;
        }
        if (!WaitFor(s.fd, POLLOUT, deadline)) {
            error = "no answer within the time limit (connecting)";
            return false;
        }
        // Being writable says only that the attempt is over; SO_ERROR tells whether it succeeded.
        // When soError is still 0 in the failing case, getsockopt itself failed and errno holds
        // the reason.
        int soError = 0;
        socklen_t len = sizeof soError;
        if (::getsockopt(s.fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0) return true;
        error = std::string("connect: ") + std::strerror(soError ? soError : errno);
    }
    return false;
}

bool SendAll(int fd, const std::string& data, SteadyClock::time_point deadline, std::string& error) {
    size_t sent = 0;
    while (sent < data.size()) {
        // MSG_NOSIGNAL makes a connection closed by the peer an EPIPE error instead of a SIGPIPE,
        // whose default action ends the process.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            error = std::string("send: ") + std::strerror(errno);
            return false;
        }
        if (!WaitFor(fd, POLLOUT, deadline)) {
            error = "no answer within the time limit (sending)";
            return false;
        }
    }
    return true;
}

bool ReadAll(int fd, SteadyClock::time_point deadline, size_t maxBytes, std::string& out, std::string& error) {
    char chunk[4096];
    for (;;) {
        // One byte past the limit tells an answer that is too long.
        const size_t want = std::min(sizeof chunk, maxBytes - out.size() + 1);
        const ssize_t n = ::recv(fd, chunk, want, 0);
        // The server's close marks the end of the answer; a Content-Length is not looked at.
        if (n == 0) return true;
        if (n > 0) {
            // With maxBytes = 10 and 10 bytes held, one more byte is asked for: a close then means
            // a complete answer, a byte makes 11 and is refused. out thus never exceeds maxBytes,
            // and the subtraction above cannot wrap.
            if (out.size() + static_cast<size_t>(n) > maxBytes) {
                error = "the answer is longer than " + std::to_string(maxBytes) + " bytes";
                return false;
            }
            out.append(chunk, static_cast<size_t>(n));
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            error = std::string("recv: ") + std::strerror(errno);
            return false;
        }
        if (!WaitFor(fd, POLLIN, deadline)) {
            error = "no answer within the time limit (reading)";
            return false;
        }
    }
}

bool ParseAnswer(const std::string& raw, HttpAnswer& answer, std::string& error) {
    size_t headerEnd = raw.find("\r\n\r\n");
    size_t bodyStart = headerEnd + 4;
    // Bare line feeds are accepted when no CRLF blank line exists. bodyStart is used only after
    // one of the searches has succeeded.
    if (headerEnd == std::string::npos) {
        headerEnd = raw.find("\n\n");
        bodyStart = headerEnd + 2;
    }
    // "HTTP/1.x SSS"
    if (headerEnd == std::string::npos || raw.size() < 12 || raw.compare(0, 7, "HTTP/1.") != 0 || raw[8] != ' ') {
        error = "the answer is not HTTP";
        return false;
    }
    int status = 0;
    // In "HTTP/1.1 200 OK" the status fills positions 9 to 11 and builds up as 2, 20, 200.
    for (size_t i = 9; i < 12; ++i) {
        if (raw[i] < '0' || raw[i] > '9') {
            error = "the answer is not HTTP";
            return false;
        }
        status = status * 10 + (raw[i] - '0');
    }
    // Any three-digit status counts as success here: a 404 returns true, so callers must look at
    // status themselves.
    answer.status = status;
    answer.body = raw.substr(bodyStart);
    return true;
}

}  // namespace

bool HttpGet(const std::string& url, std::chrono::milliseconds timeout, size_t maxBytes, HttpAnswer& answer,
             std::string& error) {
    answer = HttpAnswer{};
    const auto deadline = SteadyClock::now() + timeout;
    Address a;
    if (!ParseUrl(url, a, error)) return false;
    const AddrList list = Resolve(a, deadline, error);
    if (!list) return false;
    Socket s;
    if (!Connect(list.get(), deadline, s, error)) return false;
    // HTTP/1.0 with "Connection: close" asks the server to close after the answer, which ReadAll
    // relies on to find the end.
    const std::string request = "GET " + a.path + " HTTP/1.0\r\nHost: " + a.hostHeader +
                                "\r\nAccept: application/json\r\nConnection: close\r\n\r\n";
    if (!SendAll(s.fd, request, deadline, error)) return false;
    std::string raw;
    if (!ReadAll(s.fd, deadline, maxBytes, raw, error)) return false;
    return ParseAnswer(raw, answer, error);
}

}  // namespace platform
