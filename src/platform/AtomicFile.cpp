/*
 * Replaces files through a temporary sibling: write, fsync, close, rename, then fsync of the
 * folder. Each step must succeed before the next begins, and a failure before the rename ends in
 * one cleanup path. A non-zero FileFault result is handled as the errno of the step it precedes.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/File.h"
#include "platform/SysCall.h"

namespace platform {
namespace {

void SetError(std::string* error, const std::string& file, int err) {
    if (error) *error = file + ": " + std::strerror(err);
}

}  // namespace

bool SyncFolder(const std::string& folder, std::string* error) {
    if (const int err = FileFault(FileOp::Sync, folder)) {
        SetError(error, folder, err);
        return false;
    }
    const int fd = RetryInterrupted([&] { return ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) {
        SetError(error, folder, errno);
        return false;
    }
    const int rc = RetryInterrupted([&] { return ::fsync(fd); });
    // Saved before close, which may overwrite errno.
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
    int fd = RetryInterrupted([&] { return ::mkostemp(name.data(), O_CLOEXEC); });
    if (fd < 0) {
        SetError(error, path, errno);
        return false;
    }
    const std::string tmp(name.data());
    // Takes err by value, so close and unlink cannot change the error that gets reported.
    auto fail = [&](int err) {
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        SetError(error, path, err);
        return false;
    };
    // mkostemp creates the file with its own permissions; fchmod sets the exact mode, unaffected
    // by the umask.
    if (::fchmod(fd, mode) != 0) return fail(errno);
    if (const int err = FileFault(FileOp::Write, path)) return fail(err);
    if (!WriteAll(fd, bytes.data(), bytes.size())) return fail(errno);
    if (const int err = FileFault(FileOp::Sync, path)) return fail(err);
    // The data must reach the disk before the rename, or a crash could leave path naming a file
    // with missing content.
    if (RetryInterrupted([&] { return ::fsync(fd); }) != 0) return fail(errno);
    const int rc = ::close(fd);
    // Cleared before the result is checked so that fail cannot close the number twice. EINTR is
    // accepted because Linux has released the descriptor by then.
    fd = -1;
    if (rc != 0 && errno != EINTR) return fail(errno);
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail(errno);
    return SyncFolder(FolderOfPath(path), error);
}

bool RenameNoReplace(const std::string& from, const std::string& to, std::string* error) {
    // The kernel checks and renames in one step, so nothing can appear at the target between the
    // two.
    const int rc = RetryInterrupted(
        [&] { return ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE); });
    if (rc != 0) {
        SetError(error, from + " -> " + to, errno);
        return false;
    }
    return true;
}

}  // namespace platform
