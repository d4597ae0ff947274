/*
 * Drives the lookup of the own public address and the restart request without leaving the machine.
 * For the lookup, a one-connection server on the loopback interface plays a scripted answer, the
 * echo URL is pointed at it, and the returned text is compared along with the captured log. For
 * the restart, a fake spawner stands in for the real process start and shows what would be
 * launched. The echo URL, the spawner and ProgramArgs outlive a single test, so the tests reset
 * them.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "support/TempFolder.h"
#include "ui/Tools.h"

namespace {

// A loopback HTTP server for one connection: it reads the request and
// answers with the given bytes, or, without an answer, holds the
// connection until it is stopped.
class OneAnswerServer {
public:
    explicit OneAnswerServer(std::optional<std::string> answer) : answer_(std::move(answer)) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays zero from this initialisation, so the kernel picks a free one at bind;
        // getsockname reads it back for Url().
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        EXPECT_EQ(::listen(fd_, 4), 0);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, once the socket listens and the port is known. A client may connect as
        // soon as the constructor returns, because the backlog holds the connection until Serve
        // accepts it.
        thread_ = std::thread([this] { Serve(); });
    }
    ~OneAnswerServer() {
        // The flag has to be set before the join, since a waiting Serve leaves its loops by seeing
        // it. The listening socket is closed after the join because the thread may poll it until
        // then.
        stop_ = true;
        thread_.join();
        ::close(fd_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
    // The request received; only read after the client is done.
    std::string Request() const { return request_; }
    bool Accepted() const { return accepted_; }

private:
    // Waits for `fd` to be readable, giving up when stopped.
    bool Readable(int fd) {
        // Polling in slices of 10 ms lets the thread notice stop_ soon, even when no client ever
        // connects.
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10) > 0) return true;
        }
        return false;
    }
    void Serve() {
        if (!Readable(fd_)) return;
        const int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) return;
        accepted_ = true;
        char buf[1024];
        // The header may arrive in several pieces, so reading goes on until the blank line that
        // ends it. A closed connection or the stop flag ends the loop early with whatever has
        // come.
        while (request_.find("\r\n\r\n") == std::string::npos && Readable(c)) {
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0) break;
            request_.append(buf, static_cast<size_t>(n));
        }
        // MSG_NOSIGNAL keeps a client that has already hung up from ending the test program with
        // SIGPIPE.
        if (answer_) {
            ::send(c, answer_->data(), answer_->size(), MSG_NOSIGNAL);
        } else {
            while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ::close(c);
    }

    std::optional<std::string> answer_;
    int fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> accepted_{false};
    std::string request_;
    std::thread thread_;
};

// Takes Content-Length from the body, so a refused row in the table is refused for its status or
// content and not for a wrong length.
std::string Http(const std::string& status, const std::string& body) {
    return "HTTP/1.1 " + status + "\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Clears the echo URL on leaving the scope, also after a failed ASSERT, so that a later test does
// not inherit the address of a server that is gone.
struct EchoUrlReset {
    ~EchoUrlReset() { SetIPEchoURL(""); }
};

TEST(GetMyIP, AnswersOfTheEchoService) {
    struct Case {
        std::optional<std::string> answer;
        std::string ip;
        std::string logged;  // part of the log line when the answer is ""
    };
    // The escaped row shows that an ESC byte sent by the service reaches the log as the visible
    // text \x1B. In the padded row the address itself is valid, but 70000 letters push the answer
    // past 65536 bytes.
    const Case cases[] = {
        {Http("200 OK", R"({"ip":"203.0.113.7"})"), "203.0.113.7", ""},
        {Http("200 OK", R"({"country":"x","ip":"10.0.0.1","more":[1,2]})"), "10.0.0.1", ""},
        {Http("200 OK", R"({"address":"203.0.113.7"})"), "", "no string member"},
        {Http("200 OK", R"({"ip":7})"), "", "no string member"},
        {Http("200 OK", R"({"ip":"2001:db8::1"})"), "", "not an IPv4 address"},
        {Http("200 OK", R"({"ip":"1.2.3.256"})"), "", "not an IPv4 address"},
        {Http("200 OK", R"({"ip":"1.2.3.4\u001b[31m"})"), "", "not an IPv4 address: 1.2.3.4\\x1B[31m"},
        {Http("200 OK", "[\"1.2.3.4\"]"), "", "not a JSON object"},
        {Http("200 OK", "not json"), "", "not a JSON object"},
        {Http("503 Service Unavailable", R"({"ip":"1.2.3.4"})"), "", "status 503"},
        {std::string("garbage"), "", "not HTTP"},
        {Http("200 OK", R"({"ip":"1.2.3.4","pad":")" + std::string(70000, 'p') + "\"}"), "",
         "longer than 65536 bytes"},
        {std::nullopt, "", "no answer within the time limit"},
    };
    EchoUrlReset reset;
    for (const auto& c : cases) {
        // A new folder, log and server for each row keep its log lines and its connection apart
        // from the next one's.
        TempFolder tmp;
        LogCapture log(AppCoreLog, tmp.path);
        OneAnswerServer server(c.answer);
        SetIPEchoURL(server.Url());
        // The limit of 300 ms keeps the last row short, whose server stays silent.
        EXPECT_EQ(GetMyIP(std::chrono::milliseconds(300)), c.ip) << c.logged;
        const std::string logged = log.Text();
        if (c.logged.empty()) {
            EXPECT_EQ(logged, "");
        } else {
            EXPECT_NE(logged.find("[GetMyIP][lsError][Error:  ERROR "), std::string::npos) << logged;
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        }
    }
}

TEST(GetMyIP, SendsAPlainGetToTheRootPath) {
    EchoUrlReset reset;
    OneAnswerServer server(Http("200 OK", R"({"ip":"192.0.2.1"})"));
    SetIPEchoURL(server.Url());
    EXPECT_EQ(GetMyIP(), "192.0.2.1");
    // Sixteen characters are exactly the request line with its line end, so the headers after it
    // may change freely.
    EXPECT_EQ(server.Request().substr(0, 16), "GET / HTTP/1.0\r\n");
}

TEST(GetMyIP, WithoutAServiceNothingIsSent) {
    TempFolder tmp;
    LogCapture log(AppCoreLog, tmp.path);
    EchoUrlReset reset;
    {
        // The server is running but its URL is not set, so Accepted() staying false shows that it
        // was not contacted.
        OneAnswerServer server(Http("200 OK", R"({"ip":"192.0.2.1"})"));
        SetIPEchoURL("");
        EXPECT_EQ(GetMyIP(), "");
        EXPECT_FALSE(server.Accepted());
    }
    EXPECT_NE(log.Text().find("no IP echo service is set"), std::string::npos) << log.Text();
    // In turn an https scheme, a missing host, a port above 65535 and a blank inside the host.
    for (const char* bad : {"https://127.0.0.1/", "http://", "http://host:99999/", "http://a b/"}) {
        SetIPEchoURL(bad);
        EXPECT_EQ(GetMyIP(), "") << bad;
    }
}

TEST(GetMyIP, DottedIPv4Text) {
    for (const char* good : {"0.0.0.0", "255.255.255.255", "8.8.4.4", "192.168.1.10"})
        EXPECT_TRUE(IsDottedIPv4(good)) << good;
    // Refused are too few or too many parts, an empty part, a leading zero, a value above 255,
    // stray characters and IPv6 text.
    for (const char* bad : {"", "1.2.3", "1.2.3.4.5", "01.2.3.4", "1.2.3.", ".1.2.3", "1..2.3", "256.1.1.1",
                            "1.2.3.4 ", "1.2.3.a", "1234.1.1.1", "::1"})
        EXPECT_FALSE(IsDottedIPv4(bad)) << bad;
}

TEST(Restart, TheCopyStartsOnlyAtTheProgramsLastActWithItsOwnWords) {
    struct Spawned {
        std::string path;
        std::vector<std::string> argv;
    };
    std::vector<Spawned> spawned;
    // The positive pid counts as a successful start. The lambda refers to the local vector, which
    // is why the spawner is reset at the end of the test.
    TTools::SetSpawner([&](const std::string& path, const std::vector<std::string>& argv, std::string&) {
        spawned.push_back({path, argv});
        return pid_t{4242};
    });
    const TStrings savedArgs = ProgramArgs;
    ProgramArgs = {"-p", "/some/work folder", "false"};

    EXPECT_FALSE(TTools::StartRequestedCopy());
    // Restart only records the request; the spawner is not called until StartRequestedCopy runs.
    TTools::Restart();
    EXPECT_TRUE(TTools::RestartRequested());
    EXPECT_TRUE(spawned.empty());
    EXPECT_TRUE(TTools::StartRequestedCopy());
    ASSERT_EQ(spawned.size(), 1u);
    // On Linux this path leads to the running binary itself, however it was started.
    EXPECT_EQ(spawned[0].path, "/proc/self/exe");
    // Four words are argv[0] plus the three of ProgramArgs; the folder name with its blank stays
    // one word.
    ASSERT_EQ(spawned[0].argv.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(spawned[0].argv.begin() + 1, spawned[0].argv.end()), ProgramArgs);
    // Asked once, started once.
    EXPECT_FALSE(TTools::StartRequestedCopy());
    EXPECT_EQ(spawned.size(), 1u);

    ProgramArgs = savedArgs;
    TTools::SetSpawner(nullptr);
}

TEST(Restart, AFailedStartIsLogged) {
    TempFolder tmp;
    LogCapture log(AppCoreLog, tmp.path);
    // A negative pid means failure, and the text placed in error is what the log line carries.
    TTools::SetSpawner([](const std::string&, const std::vector<std::string>&, std::string& error) {
        error = "no process left";
        return pid_t{-1};
    });
    TTools::Restart();
    EXPECT_FALSE(TTools::StartRequestedCopy());
    EXPECT_NE(log.Text().find("[TTools.Restart][lsError][Error:  ERROR no process left]"), std::string::npos)
        << log.Text();
    TTools::SetSpawner(nullptr);
}

}  // namespace
