/*
 * Saves the mode of standard input on the first call of AppConsoleMode and puts it back, under a
 * lock, when DefautMode is called.
 */
#include "ui/ConsoleMode.h"

#include <unistd.h>

#include <cstdlib>

#include "AppCore/Types.h"
#include "platform/Console.h"

TConsoleMode::TConsoleMode(int fd) : mode_(fd) {}

void TConsoleMode::DefautMode() {
    std::lock_guard lock(mu_);
    mode_.Restore();
}

namespace {
void FinishConsoleMode() {
    if (ProgramArgs.empty()) platform::WriteOut("finalization App.ConsoleMode\n");
}
}  // namespace

TConsoleMode& AppConsoleMode() {
    static TConsoleMode mode(STDIN_FILENO);
    // A static initializer runs once, so later calls do not register the handler again.
    static const bool finishing = std::atexit(FinishConsoleMode) == 0;
    (void)finishing;
    return mode;
}
