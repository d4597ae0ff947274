// The blocks of the last mining reward run, kept so that a run triggered
// again soon after puts the same blocks into the caches instead of paying a
// second time. Held by value in the chain facade; empty until a run.
#pragma once

#include <cstdint>

#include "AppCore/Types.h"

struct TCalcMiningResultCache {
    int64_t FDtTmClear = 0;  // when last cleared, Unix milliseconds (0: never)
    int64_t FDateTime = 0;   // when the last reward transfer was added; 0 after clearing
    int32_t FActiveCount = 0;   // active reward transfers the run expects
    int32_t FPassiveCount = 0;  // passive reward transfers the run expects
    TArrayBytes FActiveCache;   // images of the active reward transfer blocks, in payment order
    TArrayBytes FPassiveCache;  // images of the passive reward transfer blocks
    TBytes FMinedChainCache;    // image of the run's mined block; empty when none
};
