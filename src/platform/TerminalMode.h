// The input mode of a terminal, saved once and restorable. On a descriptor
// that is not a terminal (a pipe, a file) nothing is saved or restored.
#pragma once

#include <termios.h>

namespace platform {

class TerminalMode {
public:
    // Saves the mode of `fd` when it is a terminal.
    explicit TerminalMode(int fd);

    // True when a mode was saved.
    bool Saved() const { return saved_; }
    // Puts the saved mode back; false when nothing was saved or the terminal
    // refused it.
    bool Restore() const;

private:
    int fd_;
    bool saved_ = false;
    termios mode_{};
};

}  // namespace platform
