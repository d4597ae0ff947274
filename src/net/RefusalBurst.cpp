#include "net/RefusalBurst.h"

bool TRefusalBurst::Refused(uint64_t& ASkipped) {
    std::lock_guard lock(FCS);
    const auto now = std::chrono::steady_clock::now();
    if (FInBurst.load() && now - FLogged < kQuiet) {
        ++FSkipped;
        return false;
    }
    ASkipped = FSkipped;
    FSkipped = 0;
    FLogged = now;
    FInBurst = true;
    return true;
}

void TRefusalBurst::Admitted() {
    if (!FInBurst.load(std::memory_order_relaxed)) return;
    std::lock_guard lock(FCS);
    FInBurst = false;
}
