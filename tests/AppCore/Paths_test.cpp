/*
 * Checks where the program keeps its data for each network. Paths are built from WorkPath if that
 * folder exists and otherwise from "TEVRO" in the user's application-data folder. The choice is
 * made anew on each request, so a path can change while the program runs.
 */
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "AppCore/Paths.h"
#include "platform/UserFolders.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

class PathsTest : public ::testing::Test {
protected:
    // WorkPath is global; the reset keeps one test's folder from steering the next.
    void TearDown() override { WorkPath = "||"; }
    TempFolder tmp;
    const fs::path work = tmp.path;
};

TEST_F(PathsTest, AppDataFolderComesFromThePasswordDatabase) {
    ::setenv("HOME", "/nonexistent-home", 1);  // never read
    // The expected folder is taken from the user's passwd entry, so the false HOME set above must
    // have no effect.
    const struct passwd* pw = ::getpwuid(::getuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(platform::AppDataFolder(), (fs::path(pw->pw_dir) / ".local" / "share").string());
}

TEST_F(PathsTest, FoldersOfEachNetwork) {
    const fs::path base = fs::path(platform::AppDataFolder()) / "TEVRO";
    WorkPath = "||";
    struct Case {
        TNET net;
        const char* chain;
        const char* log;
        const char* wallets;
        const char* fast;
    };
    const Case cases[] = {
        {TNET::MAINNET, ".main-blockchain", ".main-log", ".main-cryptocontainer", ".main-fastindex"},
        {TNET::TESTNET, ".test-blockchain", ".test-log", ".test-cryptocontainer", ".test-fastindex"},
        {TNET::LABNET, ".lab-blockchain", ".lab-log", ".lab-cryptocontainer", ".lab-fastindex"},
    };
    for (const auto& c : cases) {
        const auto p = PathsForNet(c.net);
        EXPECT_EQ(p->GetPathBlockChain(), (base / c.chain).string());
        EXPECT_EQ(p->GetPathLog(), (base / c.log).string());
        EXPECT_EQ(p->GetPathCryptoContainer(), (base / c.wallets).string());
        EXPECT_EQ(p->GetPathFastIndex(), (base / c.fast).string());
    }
    // Using the class directly gives the same folder as asking for TESTNET.
    EXPECT_EQ(TTestPaths().GetPathLog(), (base / ".test-log").string());
}

TEST_F(PathsTest, WorkFolderWhileItExists) {
    WorkPath = work.string();
    EXPECT_EQ(TLabPaths().GetPathFastIndex(), (work / ".lab-fastindex").string());
    EXPECT_FALSE(fs::exists(work / ".lab-fastindex"));  // paths are computed, never created

    const fs::path link = work.string() + "_link";
    // A link left by an interrupted run would make the creation below fail.
    fs::remove(link);
    fs::create_directory_symlink(work, link);
    WorkPath = link.string();
    // The link is accepted as a folder and kept in the result, not replaced by its target.
    EXPECT_EQ(TMainPaths().GetPathLog(), (link / ".main-log").string());
    // This removes the link and not its target. WorkPath still names it, which sets up the
    // fallback below.
    fs::remove(link);

    // A work folder deleted after start: back to the application-data folder.
    EXPECT_EQ(TMainPaths().GetPathLog(), (fs::path(platform::AppDataFolder()) / "TEVRO" / ".main-log").string());
}

}  // namespace
