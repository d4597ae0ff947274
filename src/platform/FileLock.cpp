/*
 * Holds an exclusive flock through one open descriptor. Lock stores the descriptor only once the
 * lock is taken, so fd_ >= 0 means held; Unlock releases by closing, and the destructor does the
 * same with the error dropped.
 */
#include "platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/SysCall.h"

namespace platform {

FileLock::~FileLock() {
    std::string ignored;
    Unlock(ignored);
}

bool FileLock::Lock(const std::string& path, std::string& error) {
    if (fd_ >= 0) {
        error = "already locked";
        return false;
    }
    const int fd = RetryInterrupted([&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644); });
    if (fd < 0) {
        error = path + ": " + std::strerror(errno);
        return false;
    }
    if (RetryInterrupted([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) != 0) {
        // The text is made before close, which may change errno.
        error = errno == EWOULDBLOCK ? path + ": the file is locked by another holder"
                                     : path + ": " + std::strerror(errno);
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool FileLock::Unlock(std::string& error) {
    if (fd_ < 0) return true;
    const int fd = fd_;
    // Cleared before close, so a failed close is never repeated on a number that may already
    // belong to another file.
    fd_ = -1;
    if (::close(fd) != 0) {
        error = std::strerror(errno);
        return false;
    }
    return true;
}

}  // namespace platform
