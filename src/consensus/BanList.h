// TBanList: the validator account ids and IPv4 addresses, one per line of a
// text file the operator edits, that the consensus engine must not talk to.
// The node only reads the file.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class TBanList {
public:
    // The file AName ("BanList.txt" when empty) in the folder APath (the
    // configuration folder when empty); loads it at once.
    TBanList(std::string_view AName = {}, std::string_view APath = {});
    TBanList(const TBanList&) = delete;
    TBanList& operator=(const TBanList&) = delete;

    // Reads the whole file, then replaces the list by its entries. A missing
    // or unreadable file leaves the list as it was. Lines end at LF, CR LF or
    // CR; a leading UTF-8 byte-order mark is dropped; an empty line or one
    // that starts with NUL, "!", "#", "*" or "-" is a comment.
    void RefreshBanList();
    // True when an entry equals AData exactly (no trimming, case counts).
    bool ExsistsInBanList(std::string_view AData) const;
    // The number of entries, each repetition counted.
    int GetCount() const;
    // The entries of a file's text, comments dropped.
    static std::vector<std::string> ParseLines(std::string_view AText);

private:
    mutable std::recursive_mutex FCS;
    std::string FPath;
    std::string FName;
    std::string FPathName;  // empty when there is no folder: nothing is read
    std::vector<std::string> FList;
    std::unordered_set<std::string> FLookup;
};
