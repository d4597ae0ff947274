// The signals that end the node in order. SIGINT and SIGTERM only set a flag
// that the main loop reads; SIGPIPE is ignored, so a write to a closed pipe or
// socket fails with EPIPE instead of ending the process.
#pragma once

namespace platform {

// Installs the handlers; further calls change nothing.
void InstallShutdownSignals();

// The number of the first shutdown signal received since the last call, or 0;
// the flag is cleared.
int TakeShutdownSignal();

// A descriptor that becomes readable when the first shutdown signal comes and
// stays readable; waits that must not hold up the exit poll it.
int ShutdownSignalFd();

}  // namespace platform
