// The blocks of the last mining reward run, kept so that a run triggered
// again soon after puts the same blocks into the caches instead of paying a
// second time. Held by value in the chain facade, used under its block-write
// lock only; empty until a run. Lives in memory only, so its times are Unix
// milliseconds of the node's clock (shown as local time).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "AppCore/Types.h"

class TBaseChain;

struct TCalcMiningResultCache {
    // How long the blocks of a run are reused, counted from the last reward
    // transfer added.
    static constexpr int64_t LifetimeMs = 1800000;

    int64_t FDtTmClear = 0;  // when last cleared (0: never)
    int64_t FDateTime = 0;   // when the last reward transfer was added; 0 after clearing
    int32_t FActiveCount = 0;   // active reward transfers the run expects
    int32_t FPassiveCount = 0;  // passive reward transfers the run expects
    TArrayBytes FActiveCache;   // images of the active reward transfer blocks, in payment order
    TArrayBytes FPassiveCache;  // images of the passive reward transfer blocks
    TBytes FMinedChainCache;    // image of the run's mined block; empty when none

    // Logs the record, then empties it: FDtTmClear now, every other field 0
    // or empty.
    void Clear();
    // The numbers of transfers the run expects.
    void SetCount(int32_t AActiveCount, int32_t APassiveCount);
    // Appends a reward transfer's image and stamps FDateTime; its index.
    int32_t ActiveAdd(const TBytes& AData);
    int32_t PassiveAdd(const TBytes& AData);
    void SetMinedChainCache(const TBytes& AData);

    // True while fewer than LifetimeMs have passed since FDateTime; an older
    // record is logged and cleared.
    bool isFresh();
    // True when every expected transfer and the mined block are held and the
    // record is fresh; logged either way.
    bool isSuccesful();

    // Whether an image of the run is already written to its chain (a reward
    // transfer of the transfer chain, the mined block of the mined chain).
    using TIsWritten = std::function<bool(TByteView AImage)>;
    // Puts back into the pending caches (transfers, then the mined block)
    // every image of a reusable record that is neither pending in its chain
    // nor written, so no reward is ever pending twice or paid again. The
    // number of images put back; 0 when the record is not reusable.
    int32_t DoWriteToBCCache(TBaseChain& ATransferChain, TBaseChain& AMinedChain, const TIsWritten& AWritten);

    // "CalcMiningResultCache: { DtTmClear: [yyyymmdd hh:nn:ss.zzz]] DateTime:
    // ... ActiveCount: n PassiveCount: n ActiveCache.Count: n
    // PassiveCache.Count: n}" with the times in local time.
    std::string ToString() const;
};
