// Keeping a fast index level with its chain. Blocks reach the chain file
// before their index entries reach the index file, so after a crash an index
// may lack the newest blocks; and a chain that could not flush drops blocks
// its index already took. Both are repaired from the chain's own blocks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "AppCore/Logs.h"
#include "chain/BaseChain.h"

// Takes block number n with its image; false when the index did not take it.
using TBlockFeed = std::function<bool(uint64_t n, TByteView AData)>;

// Feeds the images of blocks `from` to the last block of `chain`, in order;
// false (logged) at the first block that cannot be read or is not taken, and
// nothing after it is fed.
bool ReplayBlocks(TBaseChain& chain, uint64_t from, const TBlockFeed& feed);

// Brings a positional index (record k for block k) level with its chain: a
// damaged index, or one holding records past the last block, is built again
// from block 1; one that lags takes the blocks it lacks. The index is flushed
// afterwards.
template <class Index>
bool SyncPositionalIndex(TBaseChain& chain, Index& index, const TBlockFeed& feed) {
    const uint64_t last = chain.GetLastBlockID();
    uint64_t from = index.GetLastID() + 1;
    if (index.Damaged() || index.GetLastID() > last) {
        BlockChainLogs.DoAlert(std::string(chain.ClassName()) + ".FastIndex",
                               index.Path() + " does not match the chain; building it again from its blocks");
        index.Reset();
        from = 1;
    }
    bool ok = true;
    if (from <= last) {
        BlockChainLogs.DoAlert(std::string(chain.ClassName()) + ".FastIndex",
                               index.Path() + ": indexing blocks " + UInt64Text(from) + " to " + UInt64Text(last));
        ok = ReplayBlocks(chain, from, feed);
    }
    return index.Flush() && ok;
}
