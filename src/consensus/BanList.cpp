/*
 * Loads a text file of banned entries and answers exact-match lookups against it. The constructor
 * settles the path and loads once; later calls of RefreshBanList reread the file. Each load fills
 * two containers from the same lines, FList for the count and FLookup for the search, and both are
 * replaced under FCS.
 */
#include "consensus/BanList.h"

#include <fstream>
#include <iterator>

#include "AppCore/Config.h"

TBanList::TBanList(std::string_view AName, std::string_view APath)
    : FPath(APath.empty() ? TConfig::ConfigDirectory() : std::string(APath)),
      FName(AName.empty() ? std::string("BanList.txt") : std::string(AName)) {
    // Without a folder there is no file: never one relative to the current folder.
    if (!FPath.empty()) FPathName = FPath + (FPath.back() == '/' ? "" : "/") + FName;
    RefreshBanList();
}

namespace {

// The whole file; false when it is missing or cannot be read to its end.
bool ReadWholeFile(const std::string& path, std::string& text) {
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in.is_open()) return false;
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return !in.bad();
    } catch (const std::exception&) {
        // The stream buffer raises on a read error (a folder, an I/O error).
        return false;
    }
}

bool IsComment(std::string_view line) {
    if (line.empty()) return true;
    const char c = line.front();
    return c == '\0' || c == '!' || c == '#' || c == '*' || c == '-';
}

}  // namespace

std::vector<std::string> TBanList::ParseLines(std::string_view AText) {
    // Taking substr from position 0 is valid for a text shorter than three bytes too.
    if (AText.substr(0, 3) == "\xEF\xBB\xBF") AText.remove_prefix(3);
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < AText.size()) {
        size_t end = AText.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) end = AText.size();
        const std::string_view line = AText.substr(pos, end - pos);
        if (!IsComment(line)) lines.emplace_back(line);
        if (end == AText.size()) break;
        // CR LF counts as one line end: in "a\r\nb" the first line ends at 1 and the next starts
        // at 3. A lone CR or LF advances by one.
        pos = end + (AText[end] == '\r' && end + 1 < AText.size() && AText[end + 1] == '\n' ? 2 : 1);
    }
    return lines;
}

void TBanList::RefreshBanList() {
    if (FPathName.empty()) return;
    std::string text;
    if (!ReadWholeFile(FPathName, text)) return;
    std::vector<std::string> list = ParseLines(text);
    // Reading and parsing happen before the lock is taken, so lookups wait only for the two swaps.
    // The old contents end up in these locals, which are destroyed after the lock is released.
    std::unordered_set<std::string> lookup(list.begin(), list.end());
    std::lock_guard lock(FCS);
    FList.swap(list);
    FLookup.swap(lookup);
}

bool TBanList::ExsistsInBanList(std::string_view AData) const {
    std::lock_guard lock(FCS);
    return FLookup.count(std::string(AData)) != 0;
}

int TBanList::GetCount() const {
    std::lock_guard lock(FCS);
    return static_cast<int>(FList.size());
}
