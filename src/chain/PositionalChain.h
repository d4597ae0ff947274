// A chain whose fast index is positional, record k for block k (accounts,
// tokens, services): the index opens with the chain under its name, follows
// every written block, is completed from the chain when it lags and built
// again when it holds blocks the chain does not.
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "chain/FastIndexSync.h"
#include "chain/KindChain.h"

template <class TIndex, class TBlock>
class TPositionalChain : public TKindChain<TBlock> {
public:
    TIndex& FastIndex() { return *FFastIndex; }

protected:
    // Opens the chain and its index (AName in the fast-index folder); the
    // kind's constructor then calls OpenFastIndex.
    explicit TPositionalChain(const std::string& AName)
        : TKindChain<TBlock>(AName), FFastIndex(std::make_unique<TIndex>(AName)) {}

    // Indexes the image of block AID; false when it is not indexed.
    virtual bool IndexImage(uint64_t AID, TByteView AData) = 0;
    // Brings the index level with the chain at open; throws when it cannot,
    // since lookups by id and by key would then answer for other blocks.
    void OpenFastIndex() {
        const bool ok = SyncPositionalIndex(*this, *FFastIndex,
                                            [this](uint64_t n, TByteView image) { return IndexImage(n, image); });
        if (!ok) throw std::runtime_error("the index " + FFastIndex->Path() + " cannot follow " + this->Name());
    }

    // Indexes the block just written (its number is the last one); the index
    // always holds every block before it, so no id is ever skipped. False,
    // with nothing taken, when the block cannot be indexed.
    bool IndexNext(TByteView AData) {
        const uint64_t n = this->GetLastBlockID();
        if (FFastIndex->GetLastID() + 1 != n) return false;
        const size_t count = FFastIndex->Count();
        try {
            if (IndexImage(n, AData)) return true;
        } catch (...) {
            FFastIndex->RollbackTo(count);
            throw;
        }
        FFastIndex->RollbackTo(count);
        return false;
    }
    bool AddToFastIndex(TByteView AData) override { return IndexNext(AData); }
    void CommitFastIndex() override { FFastIndex->Commit(); }
    void RollbackFastIndex() override { FFastIndex->RollbackTo(0); }
    bool CheckpointFastIndex() override { return FFastIndex->Checkpoint(); }

    std::unique_ptr<TIndex> FFastIndex;
};
