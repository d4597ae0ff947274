#include "AppCore/Controller/AppCore.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "AppCore/AppInterfaces.h"
#include "AppCore/Controller/ExitStatus.h"
#include "AppCore/LogFolders.h"
#include "AppCore/Paths.h"
#include "net/Packet.h"
#include "platform/FileLock.h"
#include "platform/Pause.h"
#include "support/TempFolder.h"
#include "ui/Tools.h"

namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& f) { std::ofstream(f) << "x"; }

TEST(AppCore, RotateLogFolder) {
    TempFolder tmp;
    const fs::path log = tmp.path / "work.lab-log" / ".lab-log";
    // Missing: only created.
    EXPECT_EQ(RotateLogFolder(log.string(), "20260101_000000"), "");
    EXPECT_TRUE(fs::is_directory(log));
    // Present: moved beside itself under the stamped name; a taken name gets a
    // number, so no earlier folder is merged or overwritten. Only the last
    // component changes, even when a folder above holds the same name.
    const std::vector<std::string> expected = {"20260101_000000.lab-log", "20260101_000000.lab-log_1",
                                               "20260101_000000.lab-log_2"};
    for (size_t i = 0; i < expected.size(); ++i) {
        Touch(log / ("run" + std::to_string(i)));
        const std::string moved = RotateLogFolder(log.string() + (i == 1 ? "/" : ""), "20260101_000000");
        EXPECT_EQ(moved, (log.parent_path() / expected[i]).string());
        EXPECT_TRUE(fs::exists(fs::path(moved) / ("run" + std::to_string(i))));
        EXPECT_TRUE(fs::is_directory(log));
        EXPECT_TRUE(fs::is_empty(log));
    }
    EXPECT_TRUE(fs::is_directory(tmp.path / "work.lab-log"));
}

// A node folder with the lab configuration, its upstream at AConnectTo.
void WriteLabConfig(const fs::path& folder, const std::string& AConnectTo = "127.0.0.1") {
    fs::create_directories(folder / ".config");
    std::ofstream(folder / ".config" / ".config") << R"({
    "NetConfig": {
        "TypeNet": "LABNET",
        "staticIP": "127.0.0.1",
        "ConnectTo": [")" << AConnectTo << R"("],
        "ApprovedConnections": [],
        "ServerPort": "0",
        "ClientPort": "0",
        "WebServerPort": "0",
        "NodeState": "Speaker",
        "Wallet": "",
        "Pass": "",
        "HidePass": false
    },
    "APIConfig": {"Server": false, "APIName": "NjioCbxz", "APIKey": "Hollyhock_42"}
})";
}

struct AppCoreRun : ::testing::Test {
    TempFolder tmp;
    std::string savedWorkPath = WorkPath;
    // The configured upstream address.
    virtual std::string Upstream() const { return "127.0.0.1"; }
    void SetUp() override {
        WriteLabConfig(tmp.path, Upstream());
        WorkPath = tmp.path.string();
        platform::SetTimeDivisor(1000);
        ResetExitStatus();
    }
    void TearDown() override {
        ReleaseAppInterfaces();
        TTools::SetSpawner({});
        platform::SetTimeDivisor(1);
        WorkPath = savedWorkPath;
        ResetExitStatus();
    }
};

TEST_F(AppCoreRun, OneCoreAtATimeAndTheRestartAfterTheLockIsFree) {
    const std::string lockFile = (tmp.path / ".config" / ".lockDescriptor").string();
    std::vector<bool> lockFreeAtSpawn;
    TTools::SetSpawner([&](const std::string&, const std::vector<std::string>&, std::string&) -> pid_t {
        platform::FileLock probe;
        std::string error;
        lockFreeAtSpawn.push_back(probe.Lock(lockFile, error));
        return 4242;
    });

    AppCore = std::static_pointer_cast<IAppCore>(TAppCore::Create());
    auto* core = dynamic_cast<TAppCore*>(AppCore.load().get());
    ASSERT_NE(core, nullptr);
    EXPECT_TRUE(core->CanRun());
    EXPECT_NE(AppCore.load()->GetHandler(), nullptr);
    EXPECT_EQ(GlobalHandler.load(), AppCore.load()->GetHandler());
    {
        // While it holds the folder another lock attempt fails.
        platform::FileLock probe;
        std::string error;
        EXPECT_FALSE(probe.Lock(lockFile, error));
    }
    // A second core in the same process is refused without building anything.
    EXPECT_FALSE(TAppCore::Create()->CanRun());

    TTools::Restart();
    // As the program entry ends: the core, then the handler, then the copy.
    ReleaseAppInterfaces();
    EXPECT_EQ(GlobalHandler.load(), nullptr);
    EXPECT_TRUE(TTools::StartRequestedCopy());
    EXPECT_EQ(lockFreeAtSpawn, std::vector<bool>{true});

    // The folder can be run again.
    ResetExitStatus();
    auto again = TAppCore::Create();
    EXPECT_TRUE(again->CanRun());
}

// A start moves the last run's logs aside and keeps twenty earlier runs; a
// clear password in a configuration that others can read is warned about
// once, on the console and in the new log.
TEST_F(AppCoreRun, StartPrunesOldLogFoldersAndWarnsOfAnOpenPassword) {
    const fs::path file = tmp.path / ".config" / ".config";
    std::string text = ReadFileText(file);
    text.replace(text.find(R"("Pass": "")"), 10, R"("Pass": "pw")");
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    fs::permissions(file, fs::perms(0644));
    for (int i = 10; i < 31; ++i) fs::create_directories(tmp.path / ("202501" + std::to_string(i) + "_000000.lab-log"));
    fs::create_directories(tmp.path / ".lab-log");

    ::testing::internal::CaptureStdout();
    auto core = TAppCore::Create();
    const std::string console = ::testing::internal::GetCapturedStdout();
    ASSERT_TRUE(core->CanRun());
    const std::string warning = "Warning: the configuration file " + file.string() + " ";
    const auto count = [&](const std::string& in) {
        size_t n = 0;
        for (size_t at = in.find(warning); at != std::string::npos; at = in.find(warning, at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(count(console), 1u) << console;
    EXPECT_EQ(count(ReadFileText(tmp.path / ".lab-log" / "AppCore.log")), 1u);
    size_t earlier = 0;
    for (const auto& e : fs::directory_iterator(tmp.path))
        if (e.path().filename().string().ends_with(".lab-log") && e.path().filename() != ".lab-log") ++earlier;
    EXPECT_EQ(earlier, 20u);
    EXPECT_FALSE(fs::exists(tmp.path / "20250110_000000.lab-log"));
    EXPECT_FALSE(fs::exists(tmp.path / "20250111_000000.lab-log"));
    EXPECT_TRUE(fs::exists(tmp.path / "20250112_000000.lab-log"));
}

// An upstream node on loopback whose link flaps: it accepts the node's
// outgoing client, waits for its heart-beat and closes the link, over and over.
class FlappingUpstream {
public:
    FlappingUpstream() {
        FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        EXPECT_EQ(::bind(FListen, reinterpret_cast<sockaddr*>(&a), len), 0);
        EXPECT_EQ(::listen(FListen, 16), 0);
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&a), &len);
        FPort = ntohs(a.sin_port);
        FThread = std::jthread([this](std::stop_token stop) { Run(stop); });
    }
    ~FlappingUpstream() {
        FThread.request_stop();
        FThread.join();
        ::close(FListen);
    }
    uint16_t Port() const { return FPort; }
    // Waits until `n` links have carried a heart-beat and were closed.
    bool WaitCycles(int n) {
        std::unique_lock lock(FMu);
        return FCv.wait_for(lock, std::chrono::seconds(120), [&] { return FCycles >= n; });
    }

private:
    static bool Readable(int fd, int ms) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, ms) > 0;
    }
    void Run(const std::stop_token& stop) {
        const TBytes beat = TPacket::HeartBeat().ToBytes();
        while (!stop.stop_requested()) {
            if (!Readable(FListen, 10)) continue;
            const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            TBytes got;
            bool beaten = false;
            while (!beaten && !stop.stop_requested() && Readable(fd, 5000)) {
                uint8_t buf[4096];
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n <= 0) break;
                got.insert(got.end(), buf, buf + n);
                beaten = std::search(got.begin(), got.end(), beat.begin(), beat.end()) != got.end();
            }
            ::close(fd);
            if (!beaten) continue;
            std::lock_guard lock(FMu);
            ++FCycles;
            FCv.notify_all();
        }
    }

    int FListen = -1;
    uint16_t FPort = 0;
    std::mutex FMu;
    std::condition_variable FCv;
    int FCycles = 0;
    std::jthread FThread;
};

struct AppCoreFlappingLink : AppCoreRun {
    FlappingUpstream upstream;
    std::string Upstream() const override { return "127.0.0.1:" + std::to_string(upstream.Port()); }
};

// The node's outgoing link connects, beats and is closed again and again while
// the core is destroyed: every connect and disconnect event raised meanwhile
// either runs before the engine goes or finds it gone, never inside a freed
// engine (the sanitizers see to that).
TEST_F(AppCoreFlappingLink, DestructionWhileTheLinkFlaps) {
    AppCore = std::static_pointer_cast<IAppCore>(TAppCore::Create());
    ASSERT_TRUE(dynamic_cast<TAppCore*>(AppCore.load().get())->CanRun());
    // The start command: the network core starts and connects upstream.
    AppCore.load()->GetHandler()->HandleCommand(255, {});
    ASSERT_TRUE(upstream.WaitCycles(3));
    // The upstream goes on flapping the link while the core is destroyed.
    ReleaseAppInterfaces();
    EXPECT_EQ(GlobalHandler.load(), nullptr);
}

}  // namespace
