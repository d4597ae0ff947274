#include "AppCore/LogFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path().filename().string());
    return out;
}

// Only folders of the log folder's own run naming go, oldest first by stamp
// and then by number ("_10" after "_2"); everything else beside them stays.
TEST(LogFolders, PruneKeepsTheNewestRunsOnly) {
    TempFolder tmp;
    const fs::path log = tmp.path / ".lab-log";
    fs::create_directories(log);
    const std::set<std::string> runs = {"20250101_120000.lab-log",   "20251231_235959.lab-log",
                                        "20260101_000000.lab-log",   "20260101_000000.lab-log_2",
                                        "20260101_000000.lab-log_10", "20260102_000000.lab-log"};
    for (const std::string& r : runs) {
        fs::create_directories(tmp.path / r / "sub");
        std::ofstream(tmp.path / r / "AppCore.log") << "x";
    }
    const fs::path kept = tmp.path / "keep";
    fs::create_directories(kept);
    std::ofstream(kept / "AppCore.log") << "x";
    const std::set<std::string> others = {
        "keep",
        "20250101_000000.test-log",    // another network's
        "2025010_000000.lab-log",      // short stamp
        "20250101-000000.lab-log",     // not the stamp's separator
        "x20250101_000000.lab-log",    // text before the stamp
        "20250101_000000.lab-log_",    // no number
        "20250101_000000.lab-log_1x",  // not a number
        "20250101_000000.lab-logs",    // another name
        "20250101_000000.lab-log.bak",
    };
    for (const std::string& o : others) fs::create_directories(tmp.path / o);
    // A file and a link to a folder under run names are not run folders.
    std::ofstream(tmp.path / "20240101_000000.lab-log") << "x";
    fs::create_directory_symlink(kept, tmp.path / "20240101_000001.lab-log");

    // Fewer than the count: nothing goes.
    EXPECT_EQ(PruneLogFolders(log.string(), runs.size()), 0u);
    EXPECT_EQ(Entries(tmp.path).size(), runs.size() + others.size() + 3);

    EXPECT_EQ(PruneLogFolders(log.string() + "/", 3), 3u);
    std::set<std::string> want = others;
    want.insert({".lab-log", "20240101_000000.lab-log", "20240101_000001.lab-log", "20260101_000000.lab-log_2",
                 "20260101_000000.lab-log_10", "20260102_000000.lab-log"});
    EXPECT_EQ(Entries(tmp.path), want);
    EXPECT_TRUE(fs::exists(kept / "AppCore.log"));

    EXPECT_EQ(PruneLogFolders(log.string(), 0), 3u);
    EXPECT_FALSE(fs::exists(tmp.path / "20260102_000000.lab-log"));
    EXPECT_TRUE(fs::is_directory(log));
}

// As at each start: the folder is moved aside, and of the moved ones the
// newest are kept.
TEST(LogFolders, RotationKeepsTheCountOfEarlierRuns) {
    TempFolder tmp;
    const fs::path log = tmp.path / ".main-log";
    for (int run = 0; run < 6; ++run) {
        RotateLogFolder(log.string(), "2026010" + std::to_string(run) + "_000000");
        std::ofstream(log / "AppCore.log") << run;
        PruneLogFolders(log.string(), 3);
    }
    EXPECT_EQ(Entries(tmp.path), (std::set<std::string>{".main-log", "20260103_000000.main-log",
                                                         "20260104_000000.main-log", "20260105_000000.main-log"}));
    EXPECT_EQ(ReadFileText(tmp.path / "20260105_000000.main-log" / "AppCore.log"), "4");
}

}  // namespace
