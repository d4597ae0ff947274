#include "platform/UserFolders.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <vector>

namespace platform {

namespace {
std::string LookUpAppDataFolder() {
    long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    size_t size = hint > 0 ? static_cast<size_t>(hint) : 16384;
    for (; size <= (size_t{1} << 20); size *= 2) {
        std::vector<char> buf(size);
        struct passwd pw {};
        struct passwd* out = nullptr;
        const int rc = ::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &out);
        if (rc == ERANGE) continue;
        if (rc != 0 || out == nullptr || !out->pw_dir || out->pw_dir[0] != '/') return {};
        return (std::filesystem::path(out->pw_dir) / ".local" / "share").string();
    }
    return {};
}
}  // namespace

std::string AppDataFolder() {
    // The password database is read once; the user's home does not change
    // while the program runs.
    static const std::string folder = LookUpAppDataFolder();
    return folder;
}

}  // namespace platform
