#include "AppCore/Controller/ExitStatus.h"

#include <atomic>

namespace {
constexpr int kUnset = -1;
std::atomic<int> gExitStatus{kUnset};
}  // namespace

bool SetExitStatus(TExitStatus AStatus) {
    int expected = kUnset;
    return gExitStatus.compare_exchange_strong(expected, static_cast<int>(AStatus));
}

int GetExitStatus() {
    const int v = gExitStatus.load();
    return v == kUnset ? 0 : v;
}

bool ExitStatusSet() { return gExitStatus.load() != kUnset; }

void ResetExitStatus() { gExitStatus.store(kUnset); }
