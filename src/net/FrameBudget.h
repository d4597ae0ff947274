// The bytes that partly received frames hold, summed over the connections
// that share this budget. A connection takes bytes before its frame buffer
// grows and gives them back when the frame completes or the connection ends.
#pragma once

#include <atomic>
#include <cstddef>

#include "net/RefusalBurst.h"

class TFrameBudget {
public:
    explicit TFrameBudget(size_t ALimit) : FLimit(ALimit) {}
    TFrameBudget(const TFrameBudget&) = delete;
    TFrameBudget& operator=(const TFrameBudget&) = delete;

    size_t Limit() const { return FLimit; }
    size_t Used() const { return FUsed.load(); }
    // Takes ABytes when the sum stays within the limit; false takes nothing.
    bool Take(size_t ABytes);
    void Give(size_t ABytes) { FUsed.fetch_sub(ABytes); }

    // Connections closed at the budget; a frame gathered whole ends a burst.
    TRefusalBurst Refusals;

private:
    const size_t FLimit;
    std::atomic<size_t> FUsed{0};  // bytes taken and not yet given back, at most FLimit
};
