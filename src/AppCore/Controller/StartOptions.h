// Start options set by the program entry from the command line.
#pragma once

#include <atomic>

// False when "-p" was followed by the word "false": a stalled consensus is then
// reported but does not shut the node down.
extern std::atomic<bool> RestartOnTimeout;
