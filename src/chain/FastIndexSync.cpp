/*
 * Hands stored block images in ascending order to a callback and stops at the first failure, so
 * the blocks taken form an unbroken run.
 */
#include "chain/FastIndexSync.h"

bool ReplayBlocks(TBaseChain& chain, uint64_t from, const TBlockFeed& feed) {
    // Read once: blocks appended during the replay are not fed.
    const uint64_t last = chain.GetLastBlockID();
    // A start of 0 counts as 1; a start past the last block feeds nothing and returns true.
    for (uint64_t n = from == 0 ? 1 : from; n <= last; ++n) {
        const auto block = chain.GetBlock(n);
        if (!block) {
            BlockChainLogs.DoError(std::string(chain.ClassName()) + ".FastIndex",
                                   "ERROR block " + UInt64Text(n) + " of " + chain.Name() + " cannot be read");
            return false;
        }
        if (!feed(n, block->GetData())) {
            BlockChainLogs.DoError(std::string(chain.ClassName()) + ".FastIndex",
                                   "ERROR block " + UInt64Text(n) + " of " + chain.Name() + " cannot be indexed");
            return false;
        }
    }
    return true;
}
