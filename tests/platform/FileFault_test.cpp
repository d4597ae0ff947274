/*
 * Exercises two parts of the file layer in a real temporary folder: a fault hook that makes chosen
 * file operations fail, and the sweep that deletes leftover temporary files. The first test
 * installs a hook for each case, drives open files through it and clears it again. The second
 * plants matching and near-miss names, then compares the names reported with the files still
 * there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <vector>
#include <string>

#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "support/TempFolder.h"

namespace {

using platform::FileOp;

// Every operation the hook is asked about fails with its errno, and names
// the file; other files and the other operations are untouched.
TEST(FileFault, TheHookFailsTheChosenOperationOfTheChosenFile) {
    const TempFolder tmp;
    const std::string target = tmp.File("target"), other = tmp.File("other");
    struct Case {
        FileOp op;
        std::function<void(platform::File&)> call;
    } cases[] = {
        {FileOp::Write, [](platform::File& f) { f.WriteAt(0, "abc", 3); }},
        {FileOp::Sync, [](platform::File& f) { f.Sync(); }},
        {FileOp::Truncate, [](platform::File& f) { f.Truncate(1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.op));
        // The hook returns the errno to fail with, and 0 lets the operation through.
        platform::SetFileFaultHook([&](FileOp op, const std::string& path) {
            return op == c.op && path == target ? ENOSPC : 0;
        });
        platform::File f, g;
        f.Open(target, true);
        g.Open(other, true);
        try {
            c.call(f);
            ADD_FAILURE() << "no failure";
        } catch (const platform::FileError& e) {
            EXPECT_NE(std::string(e.what()).find(target), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("No space left on device"), std::string::npos) << e.what();
        }
        EXPECT_NO_THROW(c.call(g));
        // The operations not chosen still work on the same open file, even after its failure.
        for (const Case& d : cases) {
            if (d.op != c.op) {
                EXPECT_NO_THROW(d.call(f));
            }
        }
        // The whole-file replacement asks about the file it replaces.
        EXPECT_EQ(platform::WriteFileAtomic(target, std::string_view("x")), c.op == FileOp::Truncate);
        // The hook holds references to this pass's case and to the target path, so it is removed
        // before they go.
        platform::SetFileFaultHook(nullptr);
        EXPECT_NO_THROW(c.call(f));
    }
}

TEST(FileFault, LeftoverTemporaryFilesAndNothingElseAreRemoved) {
    const TempFolder tmp;
    for (const char* name : {"a.tmp.ABCdef", "Wallets.tmp.012345", "x.y.tmp.zZ9zZ9"})
        std::ofstream(tmp.File(name)) << "left";
    // Near misses: a suffix of five or seven characters instead of six, nothing before ".tmp", an
    // underscore in the suffix, a capital ".TMP", and a plain name.
    for (const char* name : {"a.tmp.ABCde", "a.tmp.ABCdefg", ".tmp.ABCdef", "a.tmp.ABC_ef", "a.TMP.ABCdef", "b"})
        std::ofstream(tmp.File(name)) << "kept";
    auto removed = platform::RemoveLeftoverTempFiles(tmp.path.string());
    // A folder is listed in no fixed order; once sorted, "W" comes before "a" because capitals are
    // lower in ASCII.
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::string>{"Wallets.tmp.012345", "a.tmp.ABCdef", "x.y.tmp.zZ9zZ9"}));
    size_t left = 0;
    for (const auto& e : std::filesystem::directory_iterator(tmp.path)) left += e.is_regular_file();
    EXPECT_EQ(left, 6u);
    EXPECT_TRUE(platform::RemoveLeftoverTempFiles(tmp.File("missing")).empty());
}

}  // namespace
