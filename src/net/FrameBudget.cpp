#include "net/FrameBudget.h"

bool TFrameBudget::Take(size_t ABytes) {
    size_t used = FUsed.load();
    do {
        if (ABytes > FLimit - used) return false;
    } while (!FUsed.compare_exchange_weak(used, used + ABytes));
    return true;
}
