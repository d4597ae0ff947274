// Peer network: frame cutting against a plain copy, one heart-beat round trip
// through a client and the core's server against the same shape in bare Asio,
// and a thousand idle accepted peers.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <asio.hpp>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "AppCore/Logs.h"
#include "AppCore/PacketCodes.h"
#include "net/Client.h"
#include "net/FrameCutter.h"
#include "net/NetCore.h"
#include "net/Packet.h"
#include "support/NullHandler.h"

namespace {

constexpr size_t kStream = 64u << 20;
// The stream is fed in pieces of this size, whatever the frame size. A frame with a 65536-byte
// body takes 65540 bytes with its length, so it never fits in one piece and the cutter must join
// parts.
constexpr size_t kChunk = 64u << 10;

// 64 MiB of frames of the given body size, as one stream.
TBytes FrameStream(size_t body) {
    TBytes s;
    // The loop starts its last frame below kStream, so the stream can run past it by less than one
    // frame; the reserve covers that and the vector never moves.
    s.reserve(kStream + body + 4);
    while (s.size() < kStream) {
        ByteWriter w(4);
        // The length in front counts the body only, not its own four bytes.
        w.Put(static_cast<int32_t>(body));
        s.insert(s.end(), w.Bytes().begin(), w.Bytes().end());
        s.insert(s.end(), body, static_cast<uint8_t>(s.size()));
    }
    return s;
}

void BM_Net_Frame(benchmark::State& state) {
    const TBytes stream = FrameStream(static_cast<size_t>(state.range(0)));
    size_t frames = 0;
    for (auto _ : state) {
        // A new cutter for each pass, so no pass starts with state left by the one before.
        TFrameCutter cutter;
        for (size_t pos = 0; pos < stream.size(); pos += kChunk) {
            const size_t n = std::min(kChunk, stream.size() - pos);
            cutter.Feed(TByteView(stream.data() + pos, n), [&](TBytes f) {
                benchmark::DoNotOptimize(f.data());
                ++frames;
                return true;
            });
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
    // kIsRate divides the total by the elapsed time, so the counter reads as frames per second.
    state.counters["frames"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Net_Frame)->Arg(16)->Arg(4096)->Arg(65536)->Unit(benchmark::kMillisecond);

// The lower bound for BM_Net_Frame: the same chunk size over a stream of about the same length,
// copied into one reused buffer with no frame borders looked for.
void BM_Net_FrameMemcpy(benchmark::State& state) {
    const TBytes stream = FrameStream(4096);
    TBytes dest(kChunk);
    for (auto _ : state) {
        for (size_t pos = 0; pos < stream.size(); pos += kChunk) {
            const size_t n = std::min(kChunk, stream.size() - pos);
            std::memcpy(dest.data(), stream.data() + pos, n);
            benchmark::ClobberMemory();
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_Net_FrameMemcpy)->Unit(benchmark::kMillisecond);

// Answers a heart-beat with CMD_RESPONSE_HEART_BEAT; on the client side
// counts the answers.
struct BenchHandler : public TNullHandler {
    // Atomic because the network side adds to it while the benchmark thread waits on it.
    std::atomic<uint64_t> answers{0};
    void HandleReceiveTCPData(const std::shared_ptr<IClient>& From, TBytes ABytes) override {
        // One handler object serves both ends of the connection, so the command byte tells them
        // apart: a request is answered on the connection it came from, and any other packet, even
        // an empty one, counts as an answer.
        if (!ABytes.empty() && ABytes[0] == CMD_REQUEST_HEART_BEAT) {
            From->SendMessage(TPacket::CreatePacket(CMD_RESPONSE_HEART_BEAT, TBytes{}).ToBytes());
        } else {
            answers.fetch_add(1);
            // Wakes the benchmark thread blocked in answers.wait.
            answers.notify_all();
        }
    }
};

TNetOptions Loopback() {
    TNetOptions o;
    o.ListenIP = "127.0.0.1";
    return o;
}

// Argument 1: the connection loggers write to files.
void BM_Net_LoopbackRoundTrip(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / ("tevro_bench_net_" + std::to_string(::getpid()));
    if (state.range(0)) {
        ConnectedClientsLog.Create("ConnectedClients.log", dir.string());
        MyClientsLog.Create("MyClientsLog.log", dir.string());
    }
    {
        auto handler = std::make_shared<BenchHandler>();
        TNetCore core(handler, {}, {}, Loopback());
        core.Start(0, 0, 0);
        auto client = TClient::Create(handler, 0, false, false, 0, core.Pool());
        if (!client->TryConnect("127.0.0.1", core.ServerPort(), true)) {
            state.SkipWithError("no connection");
            return;
        }
        const TBytes beat = TPacket::HeartBeat().ToBytes();
        for (auto _ : state) {
            // The count must be read before the send. If the answer comes in before wait is
            // reached, the value already differs from before and wait returns at once; read after
            // the send, it could include the answer and the wait would not end.
            const uint64_t before = handler->answers.load();
            client->SendMessage(beat);
            handler->answers.wait(before);
        }
        state.counters["round_trips"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        client->End();
    }
    // The inner scope has ended the client and destroyed the core by now, so the logs are closed
    // and the folder removed after them.
    ConnectedClientsLog.Close();
    MyClientsLog.Close();
    std::filesystem::remove_all(dir);
}
// Much of the work is done on other threads while this one sleeps, so its CPU time would
// understate a round trip; wall time is used.
BENCHMARK(BM_Net_LoopbackRoundTrip)->Arg(0)->Arg(1)->UseRealTime();

// The same shape in bare Asio: an echo server on an io thread, the reply read
// by a client on an io thread and handed to the sender.
void BM_Net_RawAsioRoundTrip(benchmark::State& state) {
    using asio::ip::tcp;
    asio::io_context io;
    // Keeps io.run() from returning while no operation is pending, as the threads start before the
    // accept is posted.
    auto guard = asio::make_work_guard(io);
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { io.run(); });

    // Owned only by the handlers in flight: each captures a shared_ptr to the object, and it is
    // freed once a read or write fails and no new one is started.
    struct Echo : std::enable_shared_from_this<Echo> {
        tcp::socket s;
        std::array<uint8_t, 65536> buf{};
        // Without no_delay a small frame could be held back until earlier data is acknowledged,
        // and the delay would be measured instead of the round trip.
        explicit Echo(tcp::socket so) : s(std::move(so)) { s.set_option(tcp::no_delay(true)); }
        void Read() {
            s.async_read_some(asio::buffer(buf), [self = shared_from_this()](const asio::error_code& ec, size_t n) {
                if (ec) return;
                // The next read starts only after the write has finished, because both use the
                // same buffer.
                asio::async_write(self->s, asio::buffer(self->buf.data(), n),
                                  [self](const asio::error_code& e, size_t) {
                                      if (!e) self->Read();
                                  });
            });
        }
    };
    // Accepts one connection, which is all this benchmark opens.
    acceptor.async_accept([](const asio::error_code& ec, tcp::socket s) {
        if (!ec) std::make_shared<Echo>(std::move(s))->Read();
    });

    tcp::socket client(io);
    client.connect(acceptor.local_endpoint());
    client.set_option(tcp::no_delay(true));
    std::atomic<uint64_t> received{0};
    std::array<uint8_t, 65536> rbuf{};
    // The callback starts the next read through readMore itself, held by reference like the buffer
    // and the counter, so these locals must outlive the io threads.
    std::function<void()> readMore = [&] {
        client.async_read_some(asio::buffer(rbuf), [&](const asio::error_code& ec, size_t n) {
            if (ec) return;
            received.fetch_add(n);
            received.notify_all();
            readMore();
        });
    };
    asio::post(io, readMore);
    const TBytes frame = [] {
        TBytes b = TPacket::HeartBeat().ToBytes();
        ByteWriter w;
        w.Put(static_cast<int32_t>(b.size()));
        w.PutBytes(b);
        return w.Take();
    }();
    // The benchmark thread sends on the bare descriptor; only the reads go through the io threads.
    const int fd = client.native_handle();
    uint64_t want = 0;
    for (auto _ : state) {
        // TCP may return one echo in several reads, so the wait is for a running total of bytes,
        // not a number of reads. If a frame had 13 bytes, the third pass would wait for 39.
        want += frame.size();
        ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        for (uint64_t got = received.load(); got < want; got = received.load()) received.wait(got);
    }
    state.counters["round_trips"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    asio::post(io, [&] {
        asio::error_code ec;
        client.close(ec);
        acceptor.close(ec);
    });
    guard.reset();
    io.stop();
    // The threads must be joined before the locals their handlers refer to go out of scope.
    for (auto& t : threads) t.join();
}
BENCHMARK(BM_Net_RawAsioRoundTrip)->UseRealTime();

// Returns the number after the key at the start of a line, or -1 if no line has it. stol skips the
// blanks and stops at the unit, so "VmRSS:   5120 kB" gives 5120.
long ProcStatus(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0) return std::stol(line.substr(n));
    return -1;
}

void BM_Net_IdlePeers(benchmark::State& state) {
    const int peers = static_cast<int>(state.range(0));
    for (auto _ : state) {
        auto handler = std::make_shared<BenchHandler>();
        TNetCore core(handler, {}, {}, Loopback());
        core.Start(0, 0, 0);
        // Taken after Start, so the core's own threads and memory are in both readings and only
        // the peers make the difference.
        const long threadsIdle = ProcStatus("Threads:");
        const long rssBefore = ProcStatus("VmRSS:");
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(core.ServerPort());
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::vector<int> fds;
        for (int i = 0; i < peers; ++i) {
            // The peers are bare sockets, not TClient objects, since they live in this same
            // process and client objects would be counted in its memory and threads.
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0) {
                state.SkipWithError("connect failed");
                break;
            }
            fds.push_back(fd);
        }
        while (core.ConnectedCopy().size() < fds.size()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // connect can succeed before the server has taken the connection from the backlog, so the
        // readings wait until the core lists every peer.
        const long threadsPeers = ProcStatus("Threads:");
        const long rssPeers = ProcStatus("VmRSS:");
        TBytes beat = TPacket::HeartBeat().ToBytes();
        ByteWriter w;
        w.Put(static_cast<int32_t>(beat.size()));
        w.PutBytes(beat);
        const TBytes frame = w.Take();
        // Every request is sent before the first answer is read, so the server has all peers to
        // serve together.
        for (int fd : fds) ::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
        // The answer: a frame of CMD_RESPONSE_HEART_BEAT with an empty body (13 bytes).
        int answered = 0;
        for (int fd : fds) {
            uint8_t buf[13];
            size_t got = 0;
            // One recv may return only part of the answer, so the bytes are gathered until all 13
            // are there.
            while (got < sizeof buf) {
                pollfd p{fd, POLLIN, 0};
                // Each wait is limited to ten seconds; a silent peer is then left out of the count
                // instead of hanging the run.
                if (::poll(&p, 1, 10000) <= 0) break;
                const ssize_t n = ::recv(fd, buf + got, sizeof buf - got, 0);
                if (n <= 0) break;
                got += static_cast<size_t>(n);
            }
            // The command byte comes right after the four bytes of length.
            if (got == sizeof buf && buf[4] == CMD_RESPONSE_HEART_BEAT) ++answered;
        }
        state.counters["threads_idle"] = static_cast<double>(threadsIdle);
        state.counters["threads_peers"] = static_cast<double>(threadsPeers);
        state.counters["answered"] = answered;
        // VmRSS is in kB: growth of 8000 kB over 1000 peers gives 8. The empty case avoids a
        // division by zero.
        state.counters["rss_kb_per_peer"] = fds.empty() ? 0.0 : static_cast<double>(rssPeers - rssBefore) / fds.size();
        for (int fd : fds) ::close(fd);
    }
}
BENCHMARK(BM_Net_IdlePeers)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
