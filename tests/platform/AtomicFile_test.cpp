/*
 * Checks that a file is written whole or not at all. Each test works in its own temporary folder
 * and, besides the target's content, compares the folder's full list of names, which would betray
 * a temporary file left behind.
 */
#include "platform/AtomicFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
    // The names in the folder, so a leftover temporary file shows.
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
        // Directory order is unspecified, so the names are sorted before they are compared.
        std::sort(out.begin(), out.end());
        return out;
    }
    TempFolder tmp;
    // Initialised from tmp, which must therefore be declared first.
    const fs::path dir = tmp.path;
};

TEST_F(AtomicFileTest, CreatesAndReplacesWithModeAndNoLeftovers) {
    const std::string path = (dir / "a.cfg").string();
    // The first round creates the file and the later ones replace it. The explicit length 3 keeps
    // the zero byte and the y, which a plain C string would lose.
    for (const std::string& text : {std::string("first content\r\n"), std::string(), std::string("x\0y", 3)}) {
        std::string err;
        ASSERT_TRUE(platform::WriteFileAtomic(path, text, 0600, &err)) << err;
        EXPECT_EQ(ReadFileText(path), text);
        struct stat st{};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(Names(), std::vector<std::string>{"a.cfg"});
    }
}

TEST_F(AtomicFileTest, FailureLeavesOldStateAndNamesTheFile) {
    // A missing folder, and a target that is a folder: nothing is written and
    // no temporary file stays behind.
    fs::create_directory(dir / "sub");
    std::ofstream(dir / "sub" / "keep") << "kept";
    for (const fs::path& target : {dir / "missing" / "f", dir / "sub"}) {
        std::string err;
        EXPECT_FALSE(platform::WriteFileAtomic(target.string(), std::string_view("new"), 0600, &err));
        EXPECT_NE(err.find(target.string()), std::string::npos) << err;
    }
    EXPECT_EQ(Names(), std::vector<std::string>{"sub"});
    EXPECT_EQ(ReadFileText(dir / "sub" / "keep"), "kept");
}

}  // namespace
