/*
 * Saves terminal attributes at construction and writes them back on demand; saved_ tells whether
 * mode_ holds anything.
 */
#include "platform/TerminalMode.h"

#include <unistd.h>

#include "platform/SysCall.h"

namespace platform {

TerminalMode::TerminalMode(int fd) : fd_(fd) {
    saved_ = ::isatty(fd) == 1 && ::tcgetattr(fd, &mode_) == 0;
}

bool TerminalMode::Restore() const {
    if (!saved_) return false;
    // TCSANOW applies the mode at once and keeps unread input.
    return RetryInterrupted([&] { return ::tcsetattr(fd_, TCSANOW, &mode_); }) == 0;
}

}  // namespace platform
