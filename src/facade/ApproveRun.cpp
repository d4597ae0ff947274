// The approval run on a batch object: the pairs it makes stay in the object
// for arrayChainPairToBytes.
#include <mutex>

#include "facade/ApproveCached.h"
#include "facade/MemoryChains.h"

int32_t TMemoryChains::ApproveAllCachedToBytes(uint64_t APrivKeyID, const TPrivateKey& APrivKey, std::string& AError) {
    Clear();
    std::lock_guard lock(FCS);
    TApproveRun run(FLinkChain, APrivKeyID, APrivKey, FLog);
    return ApproveAllCached(run, FarrayChainPair, AError);
}
