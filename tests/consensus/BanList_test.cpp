// The ban list file: comments, line ends, byte-order mark, duplicates, and a
// file that is missing or cannot be read.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "consensus/BanList.h"
#include "support/TempFolder.h"

namespace {

// Binary mode keeps CR, LF and NUL bytes exactly as given. The temporary stream closes at the end
// of the statement, so the text is on disk before the next line of a test reads it.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(BanList, LinesOfTheFile) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string> entries;
    };
    // The NUL case passes its length, 6, because a string made from a plain literal would stop at
    // the first character. The byte-order mark is split from the digit after it, since a hex
    // escape would swallow the "7" as well. Only a mark at the very start is dropped; the one
    // before "8" stays part of that entry.
    const Case cases[] = {
        {"comments and empty lines", "!a\n#b\n*c\n-d\n\n12\n", {"12"}},
        {"a NUL first character", std::string("\0x\n13\n", 6), {"13"}},
        {"CR LF, CR and LF", "1\r\n2\r3\n4", {"1", "2", "3", "4"}},
        {"blank lines of every kind", "\r\n\r\r\n\n5\n", {"5"}},
        {"byte-order mark dropped once", "\xEF\xBB\xBF" "7\n\xEF\xBB\xBF" "8\n", {"7", "\xEF\xBB\xBF" "8"}},
        {"blanks kept", " 12\n12 \n10.0.0.1\n", {" 12", "12 ", "10.0.0.1"}},
        {"duplicates counted", "9\n9\n", {"9", "9"}},
        {"nothing", "", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(TBanList::ParseLines(c.text), c.entries) << c.what;
}

TEST(BanList, LookupsAndReloads) {
    TempFolder dir;
    const std::string file = dir.File("BanList.txt");
    Write(file, "# banned\n 42\n42\n10.0.0.1\n10.0.0.1\n");
    TBanList list("", dir.path.string());
    // The comment line is dropped and the other four lines count one by one, repeats included.
    EXPECT_EQ(list.GetCount(), 4);
    EXPECT_TRUE(list.ExsistsInBanList("42"));
    // " 42" and "42" are two separate entries; a lookup compares the text as it stands, so another
    // spelling of the same address below is not found.
    EXPECT_TRUE(list.ExsistsInBanList(" 42"));
    EXPECT_FALSE(list.ExsistsInBanList("43"));
    EXPECT_TRUE(list.ExsistsInBanList("10.0.0.1"));
    EXPECT_FALSE(list.ExsistsInBanList("010.000.000.001"));
    EXPECT_FALSE(list.ExsistsInBanList("# banned"));

    // A changed file takes effect at the next reload.
    Write(file, "43\n");
    // Lookups work on the loaded entries, not on the file, so the old content still holds here.
    EXPECT_TRUE(list.ExsistsInBanList("42"));
    list.RefreshBanList();
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_FALSE(list.ExsistsInBanList("42"));
    EXPECT_TRUE(list.ExsistsInBanList("43"));

    // A missing file keeps what was loaded; so does one that cannot be read.
    std::filesystem::remove(file);
    list.RefreshBanList();
    EXPECT_TRUE(list.ExsistsInBanList("43"));
    // A directory under the file's name gives a path that exists but cannot be read as a file.
    std::filesystem::create_directory(file);
    list.RefreshBanList();
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_TRUE(list.ExsistsInBanList("43"));
    // The node never writes the file.
    EXPECT_TRUE(std::filesystem::is_directory(file));
}

TEST(BanList, MissingOrUnreadableAtCreation) {
    TempFolder dir;
    TBanList missing("", dir.path.string());
    EXPECT_EQ(missing.GetCount(), 0);
    // Creating a list over a missing file must not leave an empty one behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("BanList.txt")));
    std::filesystem::create_directory(dir.File("Other.txt"));
    TBanList unreadable("Other.txt", dir.path.string());
    EXPECT_EQ(unreadable.GetCount(), 0);
    Write(dir.File("Own.txt"), "5\n");
    EXPECT_TRUE(TBanList("Own.txt", dir.path.string()).ExsistsInBanList("5"));
}

}  // namespace
