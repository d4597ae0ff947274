/*
 * Resolves the kernel's link with the error_code overload, so a failed lookup gives an empty
 * string.
 */
#include "platform/Process.h"

#include <filesystem>

namespace platform {

std::string ProgramFilePath() {
    std::error_code ec;
    const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

}  // namespace platform
