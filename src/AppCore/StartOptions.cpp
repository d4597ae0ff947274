/*
 * Holds the restart-on-timeout switch, which starts as true and can be changed across threads.
 */
#include "AppCore/StartOptions.h"

std::atomic<bool> RestartOnTimeout{true};
