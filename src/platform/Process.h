// The running program itself.
#pragma once

#include <string>

namespace platform {

// The absolute path of the program's own file (/proc/self/exe); empty when the
// system does not tell.
std::string ProgramFilePath();

}  // namespace platform
