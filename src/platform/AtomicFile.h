// Whole-file replacement that a crash cannot leave half-written.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Replaces the file at `path` with `bytes`: they go to a new temporary file in
// the same folder, which is flushed to disk, given `mode` and renamed over
// `path`; then the folder itself is flushed so the rename survives a crash.
// On failure the old file is untouched, the temporary file is removed, the
// result is false and `error` (when given) names the file and the system's
// message.
bool WriteFileAtomic(const std::string& path, std::span<const uint8_t> bytes, mode_t mode = 0600,
                     std::string* error = nullptr);
inline bool WriteFileAtomic(const std::string& path, std::string_view text, mode_t mode = 0600,
                            std::string* error = nullptr) {
    return WriteFileAtomic(path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                           mode, error);
}

// Flushes the entries of a folder (after files in it were created or renamed).
bool SyncFolder(const std::string& folder, std::string* error = nullptr);

// Renames `from` to `to` only when nothing exists at `to` (a file or a folder,
// empty or not); false, with `error` naming both and the system's message,
// otherwise or on any failure.
bool RenameNoReplace(const std::string& from, const std::string& to, std::string* error = nullptr);

}  // namespace platform
