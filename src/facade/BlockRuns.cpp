#include "facade/BlockRuns.h"

#include <algorithm>

void TBlockRuns::ReadRun(TBaseChain& AChain, uint64_t AFirst, uint64_t ACount) {
    std::vector<std::unique_ptr<TBaseBlock>> blocks = AChain.GetBlocks(AFirst, ACount);
    for (size_t k = 0; k < blocks.size(); ++k)
        if (blocks[k]) FBlocks[{&AChain, AFirst + k}] = std::move(blocks[k]);
}

void TBlockRuns::ReadNumbers(TBaseChain& AChain, std::vector<uint64_t> ANumbers) {
    std::sort(ANumbers.begin(), ANumbers.end());
    ANumbers.erase(std::unique(ANumbers.begin(), ANumbers.end()), ANumbers.end());
    const uint64_t last = AChain.GetLastBlockID();
    for (size_t k = 0; k < ANumbers.size();) {
        size_t end = k + 1;
        while (end < ANumbers.size() && ANumbers[end] == ANumbers[end - 1] + 1) ++end;
        // Numbers past the chain's end are left to be read (and refused) alone.
        if (ANumbers[k] <= last) ReadRun(AChain, ANumbers[k], std::min<uint64_t>(end - k, last - ANumbers[k] + 1));
        k = end;
    }
}

const TBaseBlock* TBlockRuns::Peek(const TBaseChain& AChain, uint64_t ANumber) const {
    const auto it = FBlocks.find({&AChain, ANumber});
    return it == FBlocks.end() ? nullptr : it->second.get();
}

TBlockRef TBlockRuns::Get(TBaseChain& AChain, uint64_t ANumber) {
    const auto it = FBlocks.find({&AChain, ANumber});
    if (it == FBlocks.end()) return TStoredBlocks::Get(AChain, ANumber);
    TBlockRef block = std::move(it->second);
    FBlocks.erase(it);
    return block;
}
