#include "AppCore/LogFolders.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// "yyyymmdd_hhnnss"
constexpr size_t kStampSize = 15;

bool IsStamp(std::string_view s) {
    if (s.size() != kStampSize || s[8] != '_') return false;
    for (size_t i = 0; i < kStampSize; ++i)
        if (i != 8 && (s[i] < '0' || s[i] > '9')) return false;
    return true;
}

struct TRunFolder {
    std::string Stamp;
    uint64_t Number = 0;  // 0 for the folder without "_<n>"
    fs::path Path;
    bool operator<(const TRunFolder& o) const { return Stamp != o.Stamp ? Stamp < o.Stamp : Number < o.Number; }
};

// The stamp and number of a folder named "<stamp><name>" or "<stamp><name>_<n>".
bool ParseRunName(std::string_view file, std::string_view name, TRunFolder& run) {
    if (file.size() < kStampSize + name.size() || !IsStamp(file.substr(0, kStampSize))) return false;
    std::string_view rest = file.substr(kStampSize);
    if (!rest.starts_with(name)) return false;
    rest.remove_prefix(name.size());
    run.Stamp = std::string(file.substr(0, kStampSize));
    run.Number = 0;
    if (rest.empty()) return true;
    if (rest.size() < 2 || rest[0] != '_' || rest[1] < '0' || rest[1] > '9') return false;
    rest.remove_prefix(1);
    const auto [end, ec] = std::from_chars(rest.data(), rest.data() + rest.size(), run.Number);
    return ec == std::errc() && end == rest.data() + rest.size();
}

// The log folder without trailing separators: its file name is the name the
// earlier runs' folders carry.
fs::path LogFolderPath(const std::string& APathLog) {
    fs::path path(APathLog);
    while (!path.empty() && path.filename().empty()) path = path.parent_path();
    return path;
}

}  // namespace

std::string RotateLogFolder(const std::string& APathLog, const std::string& AStamp) {
    std::error_code ec;
    if (APathLog.empty()) return {};
    const fs::path path = LogFolderPath(APathLog);
    std::string moved;
    if (fs::is_directory(path, ec)) {
        const fs::path base = path.parent_path() / (AStamp + path.filename().string());
        fs::path target = base;
        for (int n = 1; fs::exists(fs::symlink_status(target, ec)); ++n)
            target = base.string() + "_" + std::to_string(n);
        fs::rename(path, target, ec);
        if (!ec) moved = target.string();
    }
    fs::create_directories(path, ec);
    return moved;
}

size_t PruneLogFolders(const std::string& APathLog, size_t AKeep) {
    try {
        const fs::path path = LogFolderPath(APathLog);
        const std::string name = path.filename().string();
        if (name.empty()) return 0;
        std::error_code ec;
        std::vector<TRunFolder> runs;
        for (fs::directory_iterator it(path.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
            TRunFolder run;
            if (!ParseRunName(it->path().filename().string(), name, run)) continue;
            std::error_code typeEc;
            if (it->symlink_status(typeEc).type() != fs::file_type::directory) continue;
            run.Path = it->path();
            runs.push_back(std::move(run));
        }
        if (runs.size() <= AKeep) return 0;
        std::sort(runs.begin(), runs.end());
        size_t removed = 0;
        for (size_t i = 0; i < runs.size() - AKeep; ++i) {
            std::error_code removeEc;
            fs::remove_all(runs[i].Path, removeEc);
            if (!removeEc) ++removed;
        }
        return removed;
    } catch (...) {
        return 0;  // the folders stay; the next start tries again
    }
}
