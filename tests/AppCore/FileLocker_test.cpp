#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "AppCore/FileLocker.h"
#include "AppCore/Logs.h"

namespace fs = std::filesystem;

namespace {

class FileLockerTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = fs::temp_directory_path() / ("locker_" + std::to_string(::getpid()));
        fs::remove_all(base);
        fs::create_directories(base / "a");
        fs::create_directories(base / "b");
        ASSERT_TRUE(AppCoreLog.Create("AppCore", (base / "log").string()));
    }
    void TearDown() override {
        AppCoreLog.Close();
        fs::remove_all(base);
    }
    std::string Log() {
        std::ifstream in(base / "log" / "AppCore.log", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Runs TryTakeDescriptor in a child process; its exit code tells the result.
    bool TakeInChild(const fs::path& folder) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            platform::FileLock lock;
            std::string error;
            ::_exit(lock.Lock((folder / ".lockDescriptor").string(), error) ? 0 : 3);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    fs::path base;
};

TEST_F(FileLockerTest, SecondLockFailsWhileFirstIsHeld) {
    TFileLocker first((base / "a").string());
    ASSERT_TRUE(first.TryTakeDescriptor());
    EXPECT_TRUE(fs::exists(base / "a" / ".lockDescriptor"));
    EXPECT_NE(Log().find("[TFileLocker.TryTakeDescriptor][lsAllert][Message: Path: " + (base / "a").string() +
                         " FileName: .lockDescriptor]"),
              std::string::npos);

    TFileLocker second((base / "a").string());
    EXPECT_FALSE(second.TryTakeDescriptor());
    EXPECT_FALSE(TakeInChild(base / "a"));
    EXPECT_NE(Log().find("[TFileLocker.TryTakeDescriptor][lsError][Error: Path: " + (base / "a").string() +
                         " FileName: .lockDescriptor ERROR "),
              std::string::npos)
        << Log();

    TFileLocker other((base / "b").string());
    EXPECT_TRUE(other.TryTakeDescriptor());

    first.FreeDescriptor();
    EXPECT_TRUE(TakeInChild(base / "a"));
    TFileLocker again((base / "a").string());
    EXPECT_TRUE(again.TryTakeDescriptor());
}

TEST_F(FileLockerTest, MissingFolderFailsLikeAHeldLock) {
    TFileLocker missing((base / "none").string());
    EXPECT_FALSE(missing.TryTakeDescriptor());
    EXPECT_FALSE(fs::exists(base / "none"));
    TFileLocker empty("");
    EXPECT_FALSE(empty.TryTakeDescriptor());
    EXPECT_FALSE(fs::exists(".lockDescriptor"));
}

TEST_F(FileLockerTest, DestroyingTheObjectReleasesTheLock) {
    {
        TFileLocker held((base / "a").string());
        ASSERT_TRUE(held.TryTakeDescriptor());
        EXPECT_FALSE(TakeInChild(base / "a"));
    }
    EXPECT_TRUE(TakeInChild(base / "a"));
}

}  // namespace
