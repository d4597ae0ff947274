// The user's folders.
#pragma once

#include <string>

namespace platform {

// "<home>/.local/share" with home from the password database; empty when the
// user has no home folder.
std::string AppDataFolder();

}  // namespace platform
