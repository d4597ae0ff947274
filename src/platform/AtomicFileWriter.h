// A file written piece by piece that replaces its target only when complete:
// the pieces go to a new temporary file beside the target, which Commit
// flushes and renames over the target before flushing the folder. A writer
// that is not committed removes its temporary file, leaving the target as it
// was.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace platform {

class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file "<path>.tmp.XXXXXX" with `mode`. False, with
    // `error` naming the file and the system's message, when it cannot.
    bool Open(const std::string& path, mode_t mode, std::string* error = nullptr);
    // Appends n bytes; false (and nothing more can be committed) on failure.
    bool Write(const void* data, size_t n, std::string* error = nullptr);
    // Flushes the temporary file to disk, renames it over the target and
    // flushes the folder. False on any failure, the target then untouched
    // unless the rename itself was done and only the folder flush failed.
    bool Commit(std::string* error = nullptr);

private:
    bool Fail(int err, std::string* error);
    void Discard();

    int fd_ = -1;
    std::string path_;  // the target
    std::string tmp_;   // the temporary file while it exists
};

}  // namespace platform
