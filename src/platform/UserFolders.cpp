#include "platform/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace platform {

std::string AppDataFolder() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? static_cast<size_t>(size) : 16384);
    struct passwd pw {};
    struct passwd* out = nullptr;
    if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &out) != 0 || out == nullptr || !out->pw_dir ||
        out->pw_dir[0] != '/')
        return {};
    return (std::filesystem::path(out->pw_dir) / ".local" / "share").string();
}

}  // namespace platform
