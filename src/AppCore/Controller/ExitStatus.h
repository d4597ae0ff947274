// The program's exit status: one process-wide value that the first reason to
// end the node sets; later reasons leave it as it is.
#pragma once

enum class TExitStatus : int {
    // The user ended the node (quit, signals, a restart).
    UserEnded = 0,
    // The node cannot run until the operator acts: the network did not start,
    // the upstream node refused it or runs another version, the node state is
    // Invalid, or start-up failed (configuration, lock, chains).
    OperatorNeeded = 1,
    // The node ended itself and a new start recovers: its chains were moved
    // aside, or the stall watchdog fired.
    RestartRecovers = 2,
};

// Records the reason unless one was recorded before; true when this call set it.
bool SetExitStatus(TExitStatus AStatus);
// The recorded reason's value; 0 when none was recorded.
int GetExitStatus();
// True once a reason was recorded.
bool ExitStatusSet();
// Forgets the recorded reason (tests only).
void ResetExitStatus();
