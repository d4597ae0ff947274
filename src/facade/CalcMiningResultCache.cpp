/*
 * Remembers the images of one reward run and offers them again to the pending caches. A run is
 * recorded with SetCount, the two add methods and SetMinedChainCache; DoWriteToBCCache then reuses
 * the record only if isSuccesful finds it complete and fresh. The freshness check also empties an
 * expired record, so asking can change the state. The struct takes no lock itself.
 */
#include "facade/CalcMiningResultCache.h"

#include <set>
#include <utility>

#include "AppCore/Logs.h"
#include "chain/BaseChain.h"
#include "platform/Clock.h"

namespace {

std::string TimeText(int64_t AUnixMillis) {
    return platform::FormatDateTime(platform::LocalFromUnixMillis(AUnixMillis), "[yyyymmdd hh:nn:ss.zzz]]");
}

// The images pending in a chain's cache; the cache keeps them.
std::set<TBytes> PendingImages(TBaseChain& AChain) {
    std::set<TBytes> images;
    // Read here as a series of images, each behind its 8-byte length; an image cut short is not
    // added and ends the loop.
    const TBytes packed = AChain.GetCachedTrxs();
    ByteReader r(packed);
    while (r.Ok() && !r.AtEnd()) {
        const uint64_t n = r.Read<uint64_t>();
        TBytes image = r.ReadBytes(n);
        if (r.Ok()) images.insert(std::move(image));
    }
    return images;
}

}  // namespace

void TCalcMiningResultCache::Clear() {
    // Logged before the fields are reset, so the log shows what was discarded.
    BlockChainLogs.DoAlert("TCalcMiningResultCache.Clear", " " + ToString());
    FDtTmClear = platform::UnixMillisNow();
    FDateTime = 0;
    FActiveCount = 0;
    FPassiveCount = 0;
    FActiveCache.clear();
    FPassiveCache.clear();
    FMinedChainCache.clear();
}

void TCalcMiningResultCache::SetCount(int32_t AActiveCount, int32_t APassiveCount) {
    FActiveCount = AActiveCount;
    FPassiveCount = APassiveCount;
}

int32_t TCalcMiningResultCache::ActiveAdd(const TBytes& AData) {
    FActiveCache.push_back(AData);
    // Each transfer added restarts the lifetime, while SetCount and SetMinedChainCache leave it
    // alone.
    FDateTime = platform::UnixMillisNow();
    return static_cast<int32_t>(FActiveCache.size() - 1);
}

int32_t TCalcMiningResultCache::PassiveAdd(const TBytes& AData) {
    FPassiveCache.push_back(AData);
    FDateTime = platform::UnixMillisNow();
    return static_cast<int32_t>(FPassiveCache.size() - 1);
}

void TCalcMiningResultCache::SetMinedChainCache(const TBytes& AData) { FMinedChainCache = AData; }

bool TCalcMiningResultCache::isFresh() {
    // A cleared record has FDateTime 0, so its age is the whole time since the Unix epoch and it
    // counts as expired. At 1,799,999 ms a record is still fresh; at 1,800,000 ms it is cleared.
    const int64_t age = platform::UnixMillisNow() - FDateTime;
    if (age < LifetimeMs) return true;
    BlockChainLogs.DoAlert("TCalcMiningResultCache.isFresh",
                           " FALSE: " + std::to_string(age) + " > " + std::to_string(LifetimeMs));
    Clear();
    return false;
}

bool TCalcMiningResultCache::isSuccesful() {
    // With 3 active and 2 passive transfers expected, holding 3 and 1 is incomplete. A negative
    // count turns into a huge unsigned number and so matches no list.
    const bool complete = static_cast<size_t>(FActiveCount) == FActiveCache.size() &&
                          static_cast<size_t>(FPassiveCount) == FPassiveCache.size() && !FMinedChainCache.empty();
    // Completeness is tested first, so an incomplete record is not cleared here, however old it
    // is. When a complete one has expired, isFresh empties it and the log line below shows the
    // emptied state.
    if (complete && isFresh()) {
        BlockChainLogs.DoAlert("TCalcMiningResultCache.isSuccesful", " TRUE");
        return true;
    }
    BlockChainLogs.DoAlert("TCalcMiningResultCache.isSuccesful", " FALSE " + ToString());
    return false;
}

int32_t TCalcMiningResultCache::DoWriteToBCCache(TBaseChain& ATransferChain, TBaseChain& AMinedChain,
                                                 const TIsWritten& AWritten) {
    BlockChainLogs.DoAlert("TCalcMiningResultCache.DoWriteToBCCache", " <<< START >>> " + ToString());
    int32_t putBack = 0;
    if (isSuccesful()) {
        // Puts back what is neither pending nor written, in the run's order.
        auto putBackNew = [&](TBaseChain& AChain, const TBytes& AImage, const std::set<TBytes>& APending) {
            // The written check is made only for images that are not pending.
            if (APending.count(AImage) || AWritten(AImage)) return;
            AChain.SetBlock(AImage);
            ++putBack;
        };
        // One snapshot, taken before anything is put back, serves both transfer lists.
        const std::set<TBytes> transfers = PendingImages(ATransferChain);
        for (const TArrayBytes* list : {&FActiveCache, &FPassiveCache})
            for (const TBytes& image : *list) putBackNew(ATransferChain, image, transfers);
        putBackNew(AMinedChain, FMinedChainCache, PendingImages(AMinedChain));
    }
    BlockChainLogs.DoAlert("TCalcMiningResultCache.DoWriteToBCCache", " <<< STOP >>>");
    // The record is kept, so a later call within its lifetime can compare the same images again.
    return putBack;
}

std::string TCalcMiningResultCache::ToString() const {
    return "CalcMiningResultCache: { DtTmClear: " + TimeText(FDtTmClear) + " DateTime: " + TimeText(FDateTime) +
           " ActiveCount: " + std::to_string(FActiveCount) + " PassiveCount: " + std::to_string(FPassiveCount) +
           " ActiveCache.Count: " + std::to_string(FActiveCache.size()) +
           " PassiveCache.Count: " + std::to_string(FPassiveCache.size()) + "}";
}
