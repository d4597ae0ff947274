/*
 * Keeps account balances in step with the transfer chain. The constructor replays the blocks the
 * index lacks; afterwards AddToFastIndex applies each new block, and commit or rollback settles
 * what was applied. FIndexedThrough marks the last block applied in memory and FCommittedThrough
 * the last one committed, so a rollback knows where to resume. AcceptBlock tests pending transfers
 * against the same balances.
 */
#include "chain/TransferChain.h"

#include <stdexcept>

#include "AppCore/Logs.h"
#include "chain/FastIndexSync.h"

namespace {

constexpr uint64_t kUnknownAccount = UINT64_MAX;

// The downcast is unchecked, so the argument must be one of this chain's transfer blocks.
const TTransferInfoV0& InfoOf(const TBaseBlock& b) { return static_cast<const TTransferBlockV0&>(b).Trx.TransferInfo; }

}  // namespace

TTransferChain::TTransferChain(const std::string& AName)
    : TKindChain(AName),
      FFastIndex(std::make_unique<TFastIndexBalances>(AName)) {
    const uint64_t last = GetLastBlockID();
    const std::optional<uint64_t> applied = FFastIndex->AppliedThrough();
    // With applied = 7 and a chain ending at 10, blocks 8 to 10 are replayed.
    uint64_t from = applied.value_or(0) + 1;
    // An index ahead of the chain, say applied 12 with last 10, holds transfers the chain does not
    // have, so it is rebuilt too.
    if (FFastIndex->Damaged() || !applied || *applied > last) {
        BlockChainLogs.DoAlert(Label("FastIndex"), Name() + ": the balances index does not tell which "
                                                            "transfers it holds; building it again");
        FFastIndex->Reset();
        from = 1;
    }
    FIndexedThrough = from - 1;
    // The balances files lag behind the chain by the blocks written since
    // their last checkpoint: those are taken again.
    const bool ok = ReplayBlocks(*this, from, [this](uint64_t n, TByteView image) {
        // Each block is committed before FIndexedThrough moves, so the mark does not name a block
        // whose transfer was refused.
        if (!ApplyImage(image)) return false;
        FFastIndex->Commit();
        FIndexedThrough = n;
        return true;
    });
    if (!ok) throw std::runtime_error("the balances index cannot follow " + Name());
    FCommittedThrough = FIndexedThrough;
    // With no applied block the UINT64_MAX default differs from the mark and a checkpoint is
    // written; an index that was already at 7 and stays at 7 needs none.
    if (FIndexedThrough != applied.value_or(UINT64_MAX)) CheckpointFastIndex();
}

TTransferChain::~TTransferChain() { Close(); }

bool TTransferChain::ApplyImage(TByteView AData) {
    // The size is tested before subspan, which is undefined past the end. FromBytes reads the 40
    // payload bytes after the header and ignores the signature behind them.
    const std::optional<TTransferInfoV0> info =
        AData.size() == TTransferBlockV0::ImageSize ? TTransferInfoV0::FromBytes(AData.subspan(THeader::Size))
                                                    : std::nullopt;
    if (!info) {
        BlockChainLogs.DoError(Label("AddToFastIndex"), "ERROR the image is not a transfer");
        return false;
    }
    const TTransferInfoV0& t = *info;
    // The arithmetic is unsigned 64-bit: a block the network approved is
    // taken as it is, and a balance that wraps is reported.
    if (FFastIndex->Move(t.DirectFrom, t.DirectTo, t.TokenID, t.Amount))
        BlockChainLogs.DoError(Label("AddToFastIndex"),
                               "ERROR a balance passed the 64-bit range: " + t.ToString());
    return true;
}

bool TTransferChain::AddToFastIndex(TByteView AData) {
    // The block must already be the chain's last one here. With FIndexedThrough at 41 only block
    // 42 is taken: 43 would leave a gap and 41 would move its amount twice.
    const uint64_t n = GetLastBlockID();
    // The index holds every block before this one: it follows the chain in
    // memory, and takes back what a dropped batch held.
    if (FIndexedThrough + 1 != n || !ApplyImage(AData)) return false;
    FIndexedThrough = n;
    static constexpr uint8_t kEvent[] = {8, 8, 8, 8};
    RaiseAfterFlush(TEvents::nOnAcceptTransfers, kEvent);
    return true;
}

// Index and mark advance together; RollbackFastIndex relies on that.
void TTransferChain::CommitFastIndex() {
    FFastIndex->Commit();
    FCommittedThrough = FIndexedThrough;
}

void TTransferChain::RollbackFastIndex() {
    FFastIndex->RollbackTo(0);
    // With 40 committed and 43 indexed, the mark returns to 40 and block 41 is the next one
    // AddToFastIndex accepts.
    FIndexedThrough = FCommittedThrough;
}

// The state names only the blocks the balances took.
bool TTransferChain::CheckpointFastIndex() { return FFastIndex->Checkpoint(FCommittedThrough); }

bool TTransferChain::AcceptBlock(TBaseBlock& ABlock) {
    const TTransferInfoV0& t = InfoOf(ABlock);
    if (t.DirectFrom == kUnknownAccount || t.DirectTo == kUnknownAccount) return false;
    // A balance of 50 covers an amount of 50 but not 51. Account 0 skips this test.
    if (t.DirectFrom != 0 && FFastIndex->GetBalance(t.DirectFrom, t.TokenID) < t.Amount) return false;
    // Wrapping is refused here because ApplyImage only logs it and keeps the wrapped balance.
    return !FFastIndex->TransferWraps(t.DirectFrom, t.DirectTo, t.TokenID, t.Amount);
}

// The written flag is ignored, so the log line appears whether or not the block was written.
void TTransferChain::AfterApprove(const TBaseBlock& ABlock, bool) {
    const TTransferInfoV0& t = InfoOf(ABlock);
    BlockChainLogs.DoAlert(" TTransferChain.ApproveBlocks",
                           "UnixTime:" + std::to_string(t.DateTimeUnix) + ";DirectFrom:" + UInt64Text(t.DirectFrom) +
                               ";DirectTo:" + UInt64Text(t.DirectTo) + ";Amount:" + UInt64Text(t.Amount) +
                               ";TokenID:" + UInt64Text(t.TokenID) + ";");
}

uint64_t TTransferChain::GetBalance(uint64_t AAID, uint64_t ATID) const { return FFastIndex->GetBalance(AAID, ATID); }

TBytes TTransferChain::GetBalances(uint64_t AAID) const { return FFastIndex->GetAllBalances(AAID); }

bool TTransferChain::CheckToken(uint64_t AAccountID, uint64_t ATokenID) const {
    return FFastIndex->BalanceExist(AAccountID, ATokenID);
}

// Reads every block from 1 to the last, so the cost grows with the chain, not with the account's
// activity. Blocks that cannot be read are skipped.
std::vector<TTransferHistoryData> TTransferChain::GetTransactioHistory(uint64_t AID, uint64_t ATID) {
    std::vector<TTransferHistoryData> result;
    const uint64_t last = GetLastBlockID();
    // The UINT64_MAX test is needed because i <= last would then hold for every i and the loop
    // would not end.
    for (uint64_t i = 1; i <= last && last != UINT64_MAX; ++i) {
        const auto block = GetBlock(i);
        if (!block) continue;
        const TTransferInfoV0& t = InfoOf(*block);
        if ((AID != t.DirectFrom && AID != t.DirectTo) || (ATID != 0 && ATID != t.TokenID)) continue;
        // A transfer from an account to itself appears once, flagged as incoming since AID equals
        // DirectTo.
        result.push_back({t.DirectFrom, t.DirectTo, AID == t.DirectTo, t.Amount, t.TokenID, block->Header.UnixTime,
                          block->Header.CurrentHash});
    }
    return result;
}
