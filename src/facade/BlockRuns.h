// Stored blocks read ahead in runs: the blocks of the numbers asked for are
// read with one file read per run of consecutive numbers of a chain and
// handed out once each. A block not read ahead (or that did not read) is
// read on its own when asked for, as TStoredBlocks reads it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "chain/BaseChain.h"
#include "facade/ChainPair.h"

class TBlockRuns : public TStoredBlocks {
public:
    // Reads blocks AFirst to AFirst + ACount - 1 of AChain (as many as
    // exist) with one read.
    void ReadRun(TBaseChain& AChain, uint64_t AFirst, uint64_t ACount);
    // Reads the blocks ANumbers of AChain, one read per run of consecutive
    // numbers.
    void ReadNumbers(TBaseChain& AChain, std::vector<uint64_t> ANumbers);
    // The block read ahead, still held; null when none is.
    const TBaseBlock* Peek(const TBaseChain& AChain, uint64_t ANumber) const;
    // The block read ahead, given away; else read now.
    TBlockRef Get(TBaseChain& AChain, uint64_t ANumber) override;

private:
    std::map<std::pair<const TBaseChain*, uint64_t>, std::unique_ptr<TBaseBlock>> FBlocks;
};
