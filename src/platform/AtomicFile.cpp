#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace platform {
namespace {

void SetError(std::string* error, const std::string& file, int err) {
    if (error) *error = file + ": " + std::strerror(err);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

}  // namespace

bool SyncFolder(const std::string& folder, std::string* error) {
    int fd;
    do fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        SetError(error, folder, errno);
        return false;
    }
    int rc;
    do rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    const int err = errno;
    ::close(fd);
    if (rc != 0) {
        SetError(error, folder, err);
        return false;
    }
    return true;
}

bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes, mode_t mode, std::string* error) {
    if (path.empty() || path.back() == '/') {
        SetError(error, path, EISDIR);
        return false;
    }
    // mkostemp wants a writable buffer ending in six X.
    std::string tmpl = path + ".tmp.XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd;
    do fd = ::mkostemp(name.data(), O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        SetError(error, path, errno);
        return false;
    }
    const std::string tmp(name.data());
    auto fail = [&](int err) {
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        SetError(error, path, err);
        return false;
    };
    if (::fchmod(fd, mode) != 0) return fail(errno);
    if (!WriteAll(fd, bytes.data(), bytes.size())) return fail(errno);
    int rc;
    do rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) return fail(errno);
    rc = ::close(fd);
    fd = -1;
    if (rc != 0 && errno != EINTR) return fail(errno);
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail(errno);
    return SyncFolder(FolderOf(path), error);
}

}  // namespace platform
