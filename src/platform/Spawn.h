// Starting another program.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace platform {

// Starts the program at `path` with the words `argv` (argv[0] first) and this
// process's environment. The new process inherits descriptors 0 to 2 only,
// starts with an empty signal mask and the default action for SIGINT, SIGTERM,
// SIGPIPE, SIGHUP and SIGQUIT, whatever this process does with them. Returns its process id, or -1 with `error`
// set to the system's message.
pid_t SpawnProgram(const std::string& path, const std::vector<std::string>& argv, std::string& error);

}  // namespace platform
