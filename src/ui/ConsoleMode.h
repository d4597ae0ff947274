// The input mode of the console, saved when first used so it can be put back.
#pragma once

#include <mutex>

#include "platform/TerminalMode.h"

class TConsoleMode {
public:
    // Saves the mode of `fd` when it is a terminal; otherwise nothing is saved
    // and DefautMode does nothing.
    explicit TConsoleMode(int fd);

    // Puts the saved mode back; a failure is ignored.
    void DefautMode();
    bool HasSavedMode() const { return mode_.Saved(); }

private:
    std::mutex mu_;
    platform::TerminalMode mode_;
};

// The mode of standard input. Made on first use; at program end, when the
// program was started without command-line words, prints its finalization line.
TConsoleMode& AppConsoleMode();
