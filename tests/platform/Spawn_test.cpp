#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/Spawn.h"
#include "support/TempFolder.h"

namespace {

int WaitFor(pid_t pid) {
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs `argv` with its standard output sent to `file` and gives its exit status.
int RunToFile(const std::string& path, const std::vector<std::string>& argv, const std::string& file) {
    std::fflush(stdout);
    const int saved = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(out, 0);
    ::dup2(out, STDOUT_FILENO);
    ::close(out);
    std::string error;
    const pid_t pid = platform::SpawnProgram(path, argv, error);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    EXPECT_GT(pid, 0) << error;
    return pid > 0 ? WaitFor(pid) : -1;
}

TEST(Spawn, TheProgramGetsItsWordsAndOnlyDescriptorsZeroToTwo) {
    TempFolder tmp;
    // Descriptors without close-on-exec, which a plain spawn would pass on.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    ASSERT_EQ(::dup2(leaked, 100), 100);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);

    const std::string listing = tmp.File("fds");
    EXPECT_EQ(RunToFile("/bin/ls", {"ls", "-1", "/proc/self/fd"}, listing), 0);
    const std::string words = tmp.File("words");
    EXPECT_EQ(RunToFile("/bin/sh", {"sh", "-c", "printf '%s|%s' \"$0\" \"$1\"; exit 7", "first", "second word"}, words),
              7);
    for (int fd : {leaked, 100, pipeFds[0], pipeFds[1]}) ::close(fd);

    // ls itself holds the listed folder open on the lowest free descriptor, 3
    // (when the child got nothing beyond 0 to 2).
    const std::set<std::string> allowed = {"0", "1", "2", "3"};
    std::istringstream in(ReadFileText(listing));
    size_t listed = 0;
    for (std::string fd; in >> fd; ++listed) EXPECT_TRUE(allowed.count(fd)) << fd;
    EXPECT_GE(listed, 2u);
    EXPECT_EQ(ReadFileText(words), "first|second word");
}

TEST(Spawn, AMissingProgramIsReported) {
    std::string error;
    EXPECT_EQ(platform::SpawnProgram("/nonexistent/program", {"program"}, error), -1);
    EXPECT_NE(error.find("/nonexistent/program"), std::string::npos) << error;
}

}  // namespace
