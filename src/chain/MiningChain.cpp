/*
 * Keeps the owners named by mining blocks in memory and turns away a new block whose owner is
 * already among them. LoadQMs fills the list and the multiset at construction; later
 * AddToFastIndex adds the owner of a written block and counts it in FAdded. CommitFastIndex zeroes
 * that count, which makes those owners permanent, while RollbackFastIndex takes that many back off
 * the end.
 */
#include "chain/MiningChain.h"

#include <mutex>
#include <stdexcept>

#include "AppCore/Logs.h"
#include "chain/BlockText.h"

static_assert(TMiningBlockV0::ImageSize == 194);

TMiningBlockV0::TMiningBlockV0(const TMiningTrxV0& AMiningInfo, const THash&) : TKindBlock(AMiningInfo, 0) {}

std::string TMiningBlockV0::GetString() const {
    return "Mining. Header.\r\n" + Header.LogText() + "\r\nMining. Data.\r\nOwnerID: " +
           UInt64Text(Trx.MiningInfo.OwnerID);
}

TMiningChain::TMiningChain(const std::string& AName)
    : TKindChain(AName) {
    LoadQMs();
}

void TMiningChain::LoadQMs() {
    const uint64_t last = GetLastBlockID();
    // UINT64_MAX stands for no last block; going on would make i <= last true for ever.
    if (last == UINT64_MAX) return;
    std::unique_lock lock(FQMLock);
    FQMs.reserve(static_cast<size_t>(last));
    for (uint64_t i = 1; i <= last; ++i) {
        const std::unique_ptr<TMiningBlockV0> b = GetKindBlock(i);
        if (!b) {
            // The holders gathered up to the unreadable block stand.
            BlockChainLogs.DoError(Label("GetQMs"), "block " + UInt64Text(i) + " of " + FName +
                                                        " cannot be read as a mining block");
            return;
        }
        AddOwner(b->Trx.MiningInfo.OwnerID);
    }
}

// Call with FQMLock held exclusively; it takes no lock itself.
void TMiningChain::AddOwner(uint64_t AOwnerID) {
    FQMs.push_back(AOwnerID);
    try {
        FOwners.insert(AOwnerID);
    } catch (...) {
        FQMs.pop_back();  // both lists or neither
        throw;
    }
}

std::vector<uint64_t> TMiningChain::GetQMs() const {
    std::shared_lock lock(FQMLock);
    return FQMs;
}

bool TMiningChain::CheckOwner(uint64_t AUID) const {
    std::shared_lock lock(FQMLock);
    return FOwners.contains(AUID);
}


bool TMiningChain::AcceptBlock(TBaseBlock& ABlock) {
    return !CheckOwner(static_cast<const TMiningBlockV0&>(ABlock).Trx.MiningInfo.OwnerID);
}

bool TMiningChain::AddToFastIndex(TByteView AData) {
    // The min turns an image shorter than the header into an empty view, since a subspan starting
    // past the end is undefined.
    const auto trx = TMiningTrxV0::FromBytes(AData.subspan(std::min(AData.size(), THeader::Size)));
    if (!trx) throw std::runtime_error("the written image is not a mining block");
    std::unique_lock lock(FQMLock);
    AddOwner(trx->MiningInfo.OwnerID);
    ++FAdded;
    return true;
}

void TMiningChain::CommitFastIndex() {
    std::unique_lock lock(FQMLock);
    FAdded = 0;
}

void TMiningChain::RollbackFastIndex() {
    std::unique_lock lock(FQMLock);
    for (; FAdded > 0; --FAdded) {
        // Erasing by iterator removes one copy, where erasing by value would remove all: with FQMs
        // {5, 7, 5} and FAdded 1, one 5 goes and CheckOwner(5) stays true.
        FOwners.erase(FOwners.find(FQMs.back()));
        FQMs.pop_back();
    }
}

void TMiningChain::AfterApprove(const TBaseBlock& ABlock, bool AWritten) {
    if (!AWritten) return;
    BlockChainLogs.DoAlert("ApproveBlocks",
                           "OwnerID: " + UInt64Text(static_cast<const TMiningBlockV0&>(ABlock).Trx.MiningInfo.OwnerID) +
                               "Header: " + BytesLogText(ABlock.GetHeader().ToBytes()));
}
