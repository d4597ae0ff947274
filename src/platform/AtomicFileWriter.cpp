/*
 * Carries one target through Open, a series of Write calls and Commit, while fd_ and tmp_ record
 * what remains to be cleaned up. Errors up to and including the rename go through Fail, which
 * discards the temporary file; Write and Commit then report EBADF until Open succeeds again.
 */
#include "platform/AtomicFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/File.h"
#include "platform/SysCall.h"

namespace platform {

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

// Can be called repeatedly, since both members are reset to their empty state.
void AtomicFileWriter::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tmp_.empty()) ::unlink(tmp_.c_str());
    tmp_.clear();
}

bool AtomicFileWriter::Fail(int err, std::string* error) {
    if (error) *error = path_ + ": " + std::strerror(err);
    Discard();
    return false;
}

bool AtomicFileWriter::Open(const std::string& path, mode_t mode, std::string* error) {
    // Reopening a writer first drops the uncommitted file of its previous target.
    Discard();
    path_ = path;
    if (path.empty() || path.back() == '/') return Fail(EISDIR, error);
    // mkostemp wants a writable buffer ending in six X.
    const std::string tmpl = path + ".tmp.XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = RetryInterrupted([&] { return ::mkostemp(name.data(), O_CLOEXEC); });
    if (fd < 0) return Fail(errno, error);
    // Both members are set before fchmod so that Fail can close and remove the new file.
    fd_ = fd;
    tmp_ = name.data();
    if (::fchmod(fd_, mode) != 0) return Fail(errno, error);
    return true;
}

bool AtomicFileWriter::Write(const void* data, size_t n, std::string* error) {
    if (fd_ < 0) return Fail(EBADF, error);
    if (const int err = FileFault(FileOp::Write, path_)) return Fail(err, error);
    if (!WriteAll(fd_, data, n)) return Fail(errno, error);
    return true;
}

bool AtomicFileWriter::Commit(std::string* error) {
    if (fd_ < 0) return Fail(EBADF, error);
    if (const int err = FileFault(FileOp::Sync, path_)) return Fail(err, error);
    if (RetryInterrupted([&] { return ::fsync(fd_); }) != 0) return Fail(errno, error);
    const int rc = ::close(fd_);
    // Reset at once, whatever close returned, so that Discard does not close the number again.
    fd_ = -1;
    if (rc != 0 && errno != EINTR) return Fail(errno, error);
    if (::rename(tmp_.c_str(), path_.c_str()) != 0) return Fail(errno, error);
    // The temporary name is gone after the rename; forgetting it keeps the destructor from
    // unlinking that name later.
    tmp_.clear();
    return SyncFolder(FolderOfPath(path_), error);
}

}  // namespace platform
