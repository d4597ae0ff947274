// The approval run on a batch object: the pairs it makes stay in the object
// for arrayChainPairToBytes.
#include <mutex>
#include <stdexcept>

#include "facade/ApproveCached.h"
#include "facade/MemoryChains.h"

int32_t TMemoryChains::ApproveAllCachedToBytes(uint64_t APrivKeyID, const TPrivateKey& APrivKey, std::string& AError) {
    Clear();
    std::lock_guard lock(FCS);
    TApproveRun run(FLinkChain, APrivKeyID, APrivKey, FLog);
    return ApproveAllCached(run, FarrayChainPair, AError, &FTaken);
}

void TMemoryChains::PutBackApproved() {
    std::lock_guard lock(FCS);
    PutBackTaken(FTaken);
}

TBytes ApproveAndPack(TMemoryChains& ABatch, uint64_t APrivKeyID, const TPrivateKey& APrivKey, int32_t& ACount,
                      const TPairsPacker& APack) {
    std::string error;
    ACount = ABatch.ApproveAllCachedToBytes(APrivKeyID, APrivKey, error);
    if (ACount < 0) throw std::runtime_error(error);  // the run has put its images back
    if (ACount == 0) return {};
    TBytes packed;
    try {
        packed = APack(ABatch);
    } catch (...) {
        ACount = -1;
        ABatch.PutBackApproved();
        throw;
    }
    // Approved pairs without their batch would be reported as made.
    if (packed.empty()) {
        ACount = -1;
        ABatch.PutBackApproved();
        throw std::runtime_error("the approved pairs cannot be packed");
    }
    return packed;
}
