/*
 * Checks that a folder can be claimed by one holder at a time through its ".lockDescriptor" file.
 * Rival claims come from a second object in the same process and from a forked child, since a lock
 * can behave differently in the two cases. The claim has to end both on FreeDescriptor and on
 * destruction of the object.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "AppCore/FileLocker.h"
#include "AppCore/Logs.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

class FileLockerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(base / "a");
        fs::create_directories(base / "b");
    }
    std::string Log() const { return log.Text(); }
    // Runs TryTakeDescriptor in a child process; its exit code tells the result.
    bool TakeInChild(const fs::path& folder) {
        // The child opens the lock file itself through platform::FileLock. It leaves with _exit,
        // which skips destructors and exit handlers that belong to the parent's test run.
        const pid_t pid = ::fork();
        if (pid == 0) {
            platform::FileLock lock;
            std::string error;
            ::_exit(lock.Lock((folder / ".lockDescriptor").string(), error) ? 0 : 3);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // A child that crashes or exits with 3 counts as not having got the lock.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // Members are built in this order: base needs tmp, and log needs base.
    TempFolder tmp;
    const fs::path base = tmp.path;
    LogCapture log{AppCoreLog, base};
};

TEST_F(FileLockerTest, SecondLockFailsWhileFirstIsHeld) {
    TFileLocker first((base / "a").string());
    ASSERT_TRUE(first.TryTakeDescriptor());
    EXPECT_TRUE(fs::exists(base / "a" / ".lockDescriptor"));
    EXPECT_NE(Log().find("[TFileLocker.TryTakeDescriptor][lsAllert][Message: Path: " + (base / "a").string() +
                         " FileName: .lockDescriptor]"),
              std::string::npos);

    // A lock owned by the process as a whole would let this second object in.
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
    // The child's own lock goes when it exits, so the folder is free again for the next object.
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
    // An empty path must not turn into a lock file in the current directory.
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
