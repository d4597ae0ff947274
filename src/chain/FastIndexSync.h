// Keeping a fast index level with its chain. Fast-index files are written
// only at checkpoints, after the blocks they describe are on the disk, so
// after a crash an index may lack the newest blocks, which it takes again from
// the chain's own blocks when the chain opens.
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

// Brings a positional index (record k for block k) level with its chain when
// the chain opens: a damaged index, or one holding records past the last
// block, is built again from block 1; one that lags (its files are written at
// checkpoints only) takes the blocks it lacks. What it took is committed and
// written to its files; false when a block could not be taken (a file that
// cannot be written now is written at a later checkpoint).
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
    index.Commit();
    index.Checkpoint();
    return ok;
}
