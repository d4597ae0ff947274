#include "platform/File.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/SysCall.h"

namespace platform {
namespace {

// Lets FileFault skip the mutex in the usual case of no hook; gHook itself is touched only under
// gHookLock.
std::atomic<bool> gHookSet{false};
std::mutex gHookLock;
std::shared_ptr<const FileFaultHook> gHook;

}  // namespace

void SetFileFaultHook(FileFaultHook hook) {
    std::lock_guard lock(gHookLock);
    gHook = hook ? std::make_shared<const FileFaultHook>(std::move(hook)) : nullptr;
    gHookSet = gHook != nullptr;
}

int FileFault(FileOp op, const std::string& path) {
    if (!gHookSet.load(std::memory_order_relaxed)) return 0;
    // The copy keeps the hook alive while it runs, even when it is replaced meanwhile. It is
    // called outside the lock, so a hook may itself call SetFileFaultHook without a deadlock.
    std::shared_ptr<const FileFaultHook> hook;
    {
        std::lock_guard lock(gHookLock);
        hook = gHook;
    }
    return hook ? (*hook)(op, path) : 0;
}

File::~File() { Close(); }

// The source gives up its descriptor; otherwise both destructors would close the same number.
File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
    // Without this test a self-move would close the file.
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        other.fd_ = -1;
    }
    return *this;
}

void File::Fail(const char* what, int err) const {
    throw FileError(path_ + ": " + what + ": " + std::strerror(err), err);
}

void File::Open(const std::string& path, bool create) {
    // The old file goes first: when the open fails, the object holds no file, and path_ already
    // names the new one for the error text.
    Close();
    path_ = path;
    const int flags = O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0);
    const int fd = RetryInterrupted([&] { return ::open(path.c_str(), flags, 0644); });
    if (fd < 0) Fail("open", errno);
    fd_ = fd;
}

void File::Close() {
    if (fd_ >= 0) {
        ::close(fd_);  // not retried: the descriptor is gone even on EINTR
        fd_ = -1;
    }
}

size_t File::ReadSome(uint64_t offset, void* buf, size_t n) const {
    if (fd_ < 0) Fail("read", EBADF);
    // off_t is signed, so a larger offset would turn negative in the cast below.
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) Fail("read", EINVAL);
    auto* p = static_cast<uint8_t*>(buf);
    size_t done = 0;
    while (done < n) {
        // A short read goes on where it stopped: with n = 100 and 60 bytes read, the next call
        // asks for 40 at offset + 60.
        const ssize_t r = ::pread(fd_, p + done, n - done, static_cast<off_t>(offset + done));
        if (r < 0) {
            if (errno == EINTR) continue;
            Fail("read", errno);
        }
        if (r == 0) break;
        done += static_cast<size_t>(r);
    }
    return done;
}

void File::ReadAt(uint64_t offset, void* buf, size_t n) const {
    if (ReadSome(offset, buf, n) != n)
        throw FileError(path_ + ": read: " + std::to_string(n) + " bytes at " + std::to_string(offset) +
                        " pass the end of the file");
}

void File::WriteAt(uint64_t offset, const void* buf, size_t n) {
    if (fd_ < 0) Fail("write", EBADF);
    // Asked once per call, before the first byte, so a failure from the hook leaves the file
    // unchanged. A system error in a later round leaves the bytes of the earlier rounds written.
    if (const int err = FileFault(FileOp::Write, path_)) Fail("write", err);
    if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) Fail("write", EINVAL);
    auto* p = static_cast<const uint8_t*>(buf);
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::pwrite(fd_, p + done, n - done, static_cast<off_t>(offset + done));
        if (w < 0) {
            if (errno == EINTR) continue;
            Fail("write", errno);
        }
        done += static_cast<size_t>(w);
    }
}

uint64_t File::Size() const {
    if (fd_ < 0) Fail("stat", EBADF);
    struct stat st{};
    if (::fstat(fd_, &st) != 0) Fail("stat", errno);
    return static_cast<uint64_t>(st.st_size);
}

void File::Sync() {
    if (fd_ < 0) Fail("sync", EBADF);
    if (const int err = FileFault(FileOp::Sync, path_)) Fail("sync", err);
    if (RetryInterrupted([&] { return ::fdatasync(fd_); }) != 0) Fail("sync", errno);
}

void File::Truncate(uint64_t size) {
    if (fd_ < 0) Fail("truncate", EBADF);
    if (const int err = FileFault(FileOp::Truncate, path_)) Fail("truncate", err);
    if (size > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) Fail("truncate", EINVAL);
    if (RetryInterrupted([&] { return ::ftruncate(fd_, static_cast<off_t>(size)); }) != 0) Fail("truncate", errno);
}

bool File::Exists(const std::string& path) {
    struct stat st{};
    return ::stat(path.c_str(), &st) == 0;
}

std::string FolderOfPath(const std::string& path) {
    // "a/b/c" gives "a/b", "/x" gives "/", "x" gives "." and "a/" gives "a".
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace platform

namespace platform {

// Works without throwing for file system errors: a folder that cannot be opened gives an empty
// list, an error while listing ends the sweep, and a file that cannot be removed is left out of
// the result.
std::vector<std::string> RemoveLeftoverTempFiles(const std::string& folder) {
    namespace fs = std::filesystem;
    constexpr std::string_view kMark = ".tmp.";
    constexpr size_t kSuffix = 6;  // what mkostemp fills in
    std::vector<std::string> removed;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A name of 11 characters or fewer has no room for anything before the mark, and a shorter
        // one would make the subtraction below wrap. "a.tmp.Ab12Cd" has 12, so its mark is looked
        // for at 12 - 6 - 5 = 1.
        if (name.size() <= kMark.size() + kSuffix) continue;
        const size_t mark = name.size() - kSuffix - kMark.size();
        if (mark == 0 || name.compare(mark, kMark.size(), kMark) != 0) continue;
        bool generated = true;
        for (size_t i = name.size() - kSuffix; i < name.size(); ++i) {
            const char c = name[i];
            generated = generated && ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
        }
        std::error_code typeError;
        if (!generated || !it->is_regular_file(typeError)) continue;
        std::error_code removeError;
        if (fs::remove(it->path(), removeError)) removed.push_back(name);
    }
    return removed;
}

}  // namespace platform
