#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <memory>
#include <thread>
#include <vector>

#include "AppCore/Logs.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// The log folder does not exist yet: the logger makes it.
class LogsTest : public ::testing::Test {
protected:
    TempFolder tmp;
    const fs::path dir = tmp.path / "logs";
};

// Fields are padded with zeros, so 45 milliseconds appear as "045" and the time keeps a fixed
// width of 23 characters. Later tests cut lines at fixed positions that depend on this.
TEST(LogLine, FormatWithFixedClock) {
    const platform::DateTime t{2024, 3, 5, 7, 8, 9, 45};
    EXPECT_EQ(FormatLogLine(t, "X.Y", TLogStates::lsError, "Error: boom"),
              "[2024.03.05 07:08:09.045][X.Y][lsError][Error: boom]");
    EXPECT_EQ(FormatLogLine(t, "", TLogStates::lsNormal, ""), "[2024.03.05 07:08:09.045][][lsNormal][]");
}

TEST_F(LogsTest, FileNamesAndLineKinds) {
    // The extension is added even to a name that already has it, giving "MainChain.log.log".
    TLogs chain("MainChain.log", dir.string());
    TLogs core("AppCore", dir.string());
    EXPECT_EQ(chain.LogsPath(), (dir / "MainChain.log.log").string());
    EXPECT_TRUE(fs::exists(dir / "MainChain.log.log"));
    // Start and end of a procedure leave the file empty here.
    core.DoStartProcedure("A.B");
    core.DoEndProcedure("A.B");
    EXPECT_EQ(ReadFileText(dir / "AppCore.log"), "");

    core.DoError("X.Y", "boom");
    core.DoAlert("X.Y", "hi");
    core.DoRequest("X.Y", "raw text");
    const std::string text = ReadFileText(dir / "AppCore.log");
    // Each line: "[" 23-character time "]" then the three fields, CR LF.
    std::istringstream lines(text);
    const std::string expected[] = {"[X.Y][lsError][Error: boom]", "[X.Y][lsAllert][Message: hi]",
                                    "[X.Y][lsNormal][raw text]"};
    std::string line;
    for (const auto& tail : expected) {
        ASSERT_TRUE(std::getline(lines, line));
        // The opening bracket, 23 characters of time and the closing bracket make 25; the last 1
        // is the CR.
        ASSERT_EQ(line.size(), 25 + tail.size() + 1) << line;
        EXPECT_EQ(line.substr(0, 1), "[");
        EXPECT_EQ(line.substr(24, 1), "]");
        EXPECT_EQ(line.substr(25), tail + "\r");
    }
    EXPECT_FALSE(std::getline(lines, line));
}

TEST_F(LogsTest, ReopensAfterFolderRemovedOrMoved) {
    TLogs log("AppCore", dir.string());
    log.DoAlert("T", "one");
    // On Linux an open file stays writable after its name is deleted, so a logger that just kept
    // its handle would lose "two" without an error.
    fs::remove_all(dir);
    log.DoAlert("T", "two");
    EXPECT_NE(ReadFileText(dir / "AppCore.log").find("[Message: two]"), std::string::npos);
    EXPECT_EQ(ReadFileText(dir / "AppCore.log").find("[Message: one]"), std::string::npos);

    const fs::path moved = dir.string() + "_moved";
    fs::remove_all(moved);
    // After a rename an open handle follows the moved file. The next line has to land under the
    // original path instead, in a folder made anew.
    fs::rename(dir, moved);
    log.DoAlert("T", "three");
    EXPECT_EQ(ReadFileText(moved / "AppCore.log").find("three"), std::string::npos);
    EXPECT_NE(ReadFileText(dir / "AppCore.log").find("[Message: three]"), std::string::npos);
}

TEST_F(LogsTest, UnwritableFolderNeverThrows) {
    fs::create_directories(dir);
    // A regular file stands where a parent folder is needed, so creating "sub" fails whatever
    // rights the user has.
    std::ofstream(dir / "file") << "x";
    TLogs log;
    EXPECT_FALSE(log.Create("L", (dir / "file" / "sub").string()));
    EXPECT_NO_THROW(log.DoError("A", "b"));
    TLogs none;
    // An empty folder name is refused rather than taken as the current directory.
    EXPECT_FALSE(none.Create("L", ""));
    EXPECT_NO_THROW(none.DoAlert("A", "b"));
    EXPECT_FALSE(fs::exists("L.log"));
    // The constructor throws in the case where Create returns false.
    EXPECT_THROW(TLogs("L", (dir / "file" / "sub").string()), std::runtime_error);
}

// Each line of `text` must be a whole "[time][W][lsNormal][X]" CR LF line of
// a writer thread; the X of each goes to `seen`.
void CollectWriterLines(const std::string& text, std::set<std::string>& seen) {
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        ASSERT_EQ(line.substr(24, 13), "][W][lsNormal") << line;
        ASSERT_EQ(line.back(), '\r');
        const size_t open = line.rfind('[');
        seen.insert(line.substr(open + 1, line.size() - open - 3));
    }
}

TEST_F(LogsTest, ThreadsWriteWholeLines) {
    TLogs log("Threads", dir.string());
    auto writer = [&](char tag) {
        for (int i = 0; i < 300; ++i) log.DoRequest("W", std::string(1, tag) + std::to_string(i));
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    std::set<std::string> seen;
    ASSERT_NO_FATAL_FAILURE(CollectWriterLines(ReadFileText(dir / "Threads.log"), seen));
    std::set<std::string> want;
    for (int i = 0; i < 300; ++i) {
        want.insert("a" + std::to_string(i));
        want.insert("b" + std::to_string(i));
    }
    EXPECT_EQ(seen, want);
}

// Lines of "[time][T][lsAllert][Message: X]" CR LF: the X of each, in order.
std::vector<std::string> Messages(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // "[Message: " is 10 characters and the closing bracket with the CR is 2, hence 12. A line
        // without a message is returned whole behind a "?", so the blank line of DoNextStr shows
        // up as "?" and CR.
        const size_t at = line.find("[Message: ");
        out.push_back(at == std::string::npos || line.size() < at + 12 ? "?" + line
                                                                        : line.substr(at + 10, line.size() - at - 12));
    }
    return out;
}

TEST_F(LogsTest, BatchWritesItsLinesTogetherAtItsEnd) {
    TLogs log("Batch", dir.string());
    const fs::path file = dir / "Batch.log";
    log.DoAlert("T", "before");
    {
        const TLogBatch batch(log);
        log.DoAlert("T", "one");
        {
            const TLogBatch inner(log);  // joins the outer batch
            log.DoAlert("T", "two");
        }
        log.DoNextStr();
        // The end of the inner batch has written nothing: its line waits for the outer one.
        EXPECT_EQ(Messages(ReadFileText(file)), std::vector<std::string>({"before"}));
        // Another thread's line is written at once, before the gathered ones.
        std::thread([&] { log.DoAlert("T", "other"); }).join();
        log.DoAlert("T", "three");
    }
    log.DoAlert("T", "after");
    const std::string text = ReadFileText(file);
    EXPECT_EQ(Messages(text), std::vector<std::string>({"before", "other", "one", "two", "?\r", "three", "after"}));
    // "[Message: two]" is 14 characters long, so the blank line must follow it directly.
    EXPECT_EQ(text.find("\r\n\r\n["), text.find("[Message: two]") + 14);
}

TEST_F(LogsTest, BatchFollowsItsLoggerWhenTheFolderGoesOrTheLoggerMoves) {
    const fs::path moved = tmp.path / "moved";
    TLogs log("Batch", dir.string());
    {
        const TLogBatch batch(log);
        log.DoAlert("T", "gathered");
        fs::remove_all(dir);
    }
    // Written where the path points when the batch ends: made again.
    EXPECT_EQ(Messages(ReadFileText(dir / "Batch.log")), std::vector<std::string>({"gathered"}));
    {
        const TLogBatch batch(log);
        log.DoAlert("T", "old place");
        // Changing the file in mid-batch first writes the gathered line to the old file; what
        // comes later goes to the new one.
        ASSERT_TRUE(log.Create("Batch", moved.string()));
        log.DoAlert("T", "new place");
    }
    EXPECT_EQ(Messages(ReadFileText(dir / "Batch.log")), std::vector<std::string>({"gathered", "old place"}));
    EXPECT_EQ(Messages(ReadFileText(moved / "Batch.log")), std::vector<std::string>({"new place"}));
    {
        // A logger that closes or goes inside a batch writes what it gathered.
        const TLogBatch batch(log);
        log.DoAlert("T", "closing");
        // Close writes what was gathered, and the line logged after it is dropped.
        log.Close();
        log.DoAlert("T", "closed");
    }
    EXPECT_EQ(Messages(ReadFileText(moved / "Batch.log")), std::vector<std::string>({"new place", "closing"}));
    {
        auto inner = std::make_unique<TLogs>("Inner", dir.string());
        const TLogBatch batch(*inner);
        inner->DoAlert("T", "last");
        // The logger is destroyed while its batch is still open, so the batch must be able to end
        // without it.
        inner.reset();
    }
    EXPECT_EQ(Messages(ReadFileText(dir / "Inner.log")), std::vector<std::string>({"last"}));
}

// Past its limit a file becomes "<file>.1" and a new one begins; a later
// rotation replaces that ".1". Lines and batches are never split across files.
TEST_F(LogsTest, FileRotatesAtItsLimit) {
    TLogs log("Rot.log", dir.string());
    const fs::path file = dir / "Rot.log.log";
    const fs::path old = dir / "Rot.log.log.1";
    log.DoAlert("T", "0");
    const uint64_t line = fs::file_size(file);  // every line here has this size
    log.SetFileLimit(3 * line);
    log.DoAlert("T", "1");
    log.DoAlert("T", "2");
    EXPECT_FALSE(fs::exists(old));
    log.DoAlert("T", "3");
    EXPECT_EQ(Messages(ReadFileText(old)), std::vector<std::string>({"0", "1", "2"}));
    EXPECT_EQ(Messages(ReadFileText(file)), std::vector<std::string>({"3"}));
    {
        // Two lines fit beside "3"; the batch's one write of three goes whole
        // into the next file.
        const TLogBatch batch(log);
        for (const char* m : {"4", "5", "6"}) log.DoAlert("T", m);
    }
    EXPECT_EQ(Messages(ReadFileText(old)), std::vector<std::string>({"3"}));
    EXPECT_EQ(Messages(ReadFileText(file)), std::vector<std::string>({"4", "5", "6"}));
    {
        // A batch larger than the limit is not split: a file of its own.
        const TLogBatch batch(log);
        for (const char* m : {"7", "8", "9", "a"}) log.DoAlert("T", m);
    }
    log.DoAlert("T", "b");
    EXPECT_EQ(Messages(ReadFileText(old)), std::vector<std::string>({"7", "8", "9", "a"}));
    EXPECT_EQ(Messages(ReadFileText(file)), std::vector<std::string>({"b"}));
    // A logger that starts on a file already near its limit counts what it holds.
    TLogs again("Rot.log", dir.string());
    again.SetFileLimit(2 * line);
    again.DoAlert("T", "c");
    again.DoAlert("T", "d");
    EXPECT_EQ(Messages(ReadFileText(old)), std::vector<std::string>({"b", "c"}));
    EXPECT_EQ(Messages(ReadFileText(file)), std::vector<std::string>({"d"}));
}

TEST_F(LogsTest, ThreadsRotatingOneFileKeepEveryLineWhole) {
    TLogs log("Threads", dir.string());
    const fs::path file = dir / "Threads.log";
    // Two threads of 300 lines of at most 47 bytes: one rotation, none lost.
    log.SetFileLimit(20000);
    auto writer = [&](char tag) {
        for (int i = 0; i < 300; ++i) {
            if (i % 10 == 0) {
                const TLogBatch batch(log);
                log.DoRequest("W", std::string(1, tag) + std::to_string(i));
            } else {
                log.DoRequest("W", std::string(1, tag) + std::to_string(i));
            }
        }
    };
    std::thread a(writer, 'a'), b(writer, 'b');
    a.join();
    b.join();
    std::set<std::string> seen;
    for (const fs::path& f : {fs::path(file.string() + ".1"), file}) {
        EXPECT_LE(fs::file_size(f), 20000u);
        ASSERT_NO_FATAL_FAILURE(CollectWriterLines(ReadFileText(f), seen));
    }
    EXPECT_EQ(seen.size(), 600u);
}

TEST(LogEscape, OutsideBytes) {
    // Control characters, the backslash and bytes above ASCII become \x and two upper-case hex
    // digits. A line break inside a value therefore can't start a new log line.
    EXPECT_EQ(EscapeForLog(std::string("a\r\n\\\x01\xff", 6)), "a\\x0D\\x0A\\x5C\\x01\\xFF");
}

}  // namespace
