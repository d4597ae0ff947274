// An exclusive lock on a file, held while its descriptor stays open. The lock
// is flock(LOCK_EX | LOCK_NB): it conflicts with every other open of the file,
// in this process or another, and goes away with the process.
#pragma once

#include <string>

namespace platform {

class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Opens the file (creating it empty when missing) and takes the lock without
    // waiting. False when the file cannot be opened or another holder has it;
    // `error` then tells why.
    bool Lock(const std::string& path, std::string& error);
    // Releases the lock and closes the file; false with `error` when close fails.
    bool Unlock(std::string& error);
    bool IsLocked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace platform
