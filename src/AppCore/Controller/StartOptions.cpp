#include "AppCore/Controller/StartOptions.h"

std::atomic<bool> RestartOnTimeout{true};
