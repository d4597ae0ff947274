// A file kept open for positioned reads and writes: the handle behind the
// chain data and index files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A failed file operation; the text names the file and carries the system's
// message ("<path>: <message>"). Code is the errno value of a failed system
// call (or the one a fault hook gave), 0 for a failure of another kind.
class FileError : public std::runtime_error {
public:
    explicit FileError(const std::string& what, int code = 0) : std::runtime_error(what), code_(code) {}
    int Code() const { return code_; }

private:
    int code_;
};

// One open descriptor (O_CLOEXEC). Every system call is retried on EINTR and
// every failure throws FileError. Positions are 64-bit.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens `path` for reading and writing; with `create` a missing file is
    // made (mode 0644), without it a missing file is an error.
    void Open(const std::string& path, bool create);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

    // Reads exactly n bytes at `offset`; fewer bytes in the file is an error.
    void ReadAt(uint64_t offset, void* buf, size_t n) const;
    // Reads up to n bytes at `offset`; the count read (0 at the end).
    size_t ReadSome(uint64_t offset, void* buf, size_t n) const;
    // Writes all n bytes at `offset`.
    void WriteAt(uint64_t offset, const void* buf, size_t n);
    uint64_t Size() const;
    // fdatasync: the data written so far is on the disk.
    void Sync();
    void Truncate(uint64_t size);

    // True when something exists at `path`.
    static bool Exists(const std::string& path);

private:
    [[noreturn]] void Fail(const char* what, int err) const;

    int fd_ = -1;
    std::string path_;
};

// The folder part of a path ("." when it has none).
std::string FolderOfPath(const std::string& path);

// The operations a fault hook is asked about.
enum class FileOp { Write, Sync, Truncate };

// A hook asked before every write, sync and truncate of a File, and of the
// whole-file replacement of AtomicFile.h (with the path of the file being
// replaced, or of the folder it flushes): an answer other than 0 makes the
// operation fail with that errno value instead of reaching the system. Tests
// use it to fail the n-th sync of a chosen file; a benchmark to count syncs.
using FileFaultHook = std::function<int(FileOp op, const std::string& path)>;
// Installs `hook` for the whole process (an empty one removes it). Install it
// only while no other thread works on files.
void SetFileFaultHook(FileFaultHook hook);
// The hook's answer for an operation; 0 when none is installed.
int FileFault(FileOp op, const std::string& path);

// Removes the files of `folder` that a whole-file replacement left behind
// when the program was killed: names of the form "<name>.tmp.XXXXXX", the six
// last characters letters or digits. Nothing else is touched. The names
// removed, in no particular order.
std::vector<std::string> RemoveLeftoverTempFiles(const std::string& folder);

}  // namespace platform
