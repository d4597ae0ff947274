#include "AppCore/AppCore.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AppCore/AppInterfaces.h"
#include "AppCore/ExitStatus.h"
#include "AppCore/Paths.h"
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

// A node folder with the lab configuration on the given ports.
void WriteLabConfig(const fs::path& folder) {
    fs::create_directories(folder / ".config");
    std::ofstream(folder / ".config" / ".config") << R"({
    "NetConfig": {
        "TypeNet": "LABNET",
        "staticIP": "127.0.0.1",
        "ConnectTo": ["127.0.0.1"],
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
    void SetUp() override {
        WriteLabConfig(tmp.path);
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

}  // namespace
