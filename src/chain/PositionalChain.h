// A chain whose fast index is positional, record k for block k (accounts,
// tokens, services): the index opens with the chain under its name, follows
// every written block, is completed from the chain when it lags and built
// again when it holds blocks the chain does not.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "chain/FastIndexSync.h"
#include "chain/KindChain.h"

template <class TIndex, class TBlock>
class TPositionalChain : public TKindChain<TBlock> {
public:
    TIndex& FastIndex() { return *FFastIndex; }

protected:
    // Opens the chain and its index (AName in the fast-index folder); the
    // kind's constructor then calls SyncFastIndex.
    explicit TPositionalChain(const std::string& AName)
        : TKindChain<TBlock>(AName), FFastIndex(std::make_unique<TIndex>(AName)) {}

    // Indexes the image of block AID; false when it is not indexed.
    virtual bool IndexImage(uint64_t AID, TByteView AData) = 0;
    // Brings the index level with the chain and flushes it.
    bool SyncFastIndex() {
        return SyncPositionalIndex(*this, *FFastIndex, [this](uint64_t n, TByteView image) { IndexImage(n, image); });
    }

    // Called right after the block is written: its number is the last one.
    void AddToFastIndex(TByteView AData) override { IndexImage(this->GetLastBlockID(), AData); }
    bool FlushFastIndex() override { return SyncFastIndex(); }
    void RestoreFastIndex() override { SyncFastIndex(); }

    std::unique_ptr<TIndex> FFastIndex;
};
