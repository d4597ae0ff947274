// The process's limit of open descriptors.
#pragma once

namespace platform {

// Raises the soft limit of open files to the hard limit (a node serves many
// peers; the usual soft limit of 1024 would refuse them). Returns the soft
// limit in force afterwards.
long RaiseOpenFileLimit();

}  // namespace platform
