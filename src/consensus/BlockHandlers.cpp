// Handlers of steps 4 and 5: pending transactions to the orator, approved
// block batches back to every validator.
#include <mutex>

#include "consensus/ReceiveCall.h"
#include "facade/BuferHeader.h"

namespace {

using Engine = TConsensusCore2;

// Takes a cache-exchange buffer into this node's own caches, under the lock
// the approval builds its batch under.
void TakeIntoCaches(Engine& AEngine, TByteView ABytes) {
    // An exception from the chain is dropped here, so the calling handler goes on with its
    // remaining steps.
    if (ABytes.empty() || !AEngine.Parts().Chain) return;
    std::lock_guard lock(AEngine.CS2());
    try {
        AEngine.Parts().Chain->SetAllCacheTrx(ABytes);
    } catch (...) {
    }
}

// The last main block of a batch; 0 for a batch without a readable header.
uint64_t BatchLastBlock(TByteView ABatch) {
    if (ABatch.empty()) return 0;
    const TBuferHeader header = TBuferHeader::FromBytes(ABatch, [](const void*, const std::string&, const std::exception&) {});
    return header.IsEmpty() ? 0 : header.CountBlocksMain;
}

// Answers the default orator's call by sending this node's pending transactions to the orator. A
// call from another sender gets no transactions; it only triggers a NetPacketGetDefaultOratorInfo
// frame to the default orator.
void OnGetTransaction(TReceiveCall& ACall) {
    Engine& e = ACall.Engine;
    if (!ACall.FromDefaultOrator()) {
        e.SendToDefaultOrator(Engine::FrameBytes(e.NetPacketGetDefaultOratorInfo(e.ValID())));
        return;
    }
    if (!ACall.OfCurrentIteration()) return;
    // A failed count is -1 and is treated like 0: an empty packet is still sent, so the orator
    // hears from this node either way.
    const TBytes pending = e.GetAllCacheTrxCount() > 0 ? e.GetAllCacheTrx() : TBytes{};
    if (e.SendToOrator(Engine::FrameBytes(e.NetPacketTransaction(pending))) < 0) TakeIntoCaches(e, pending);
    // Called for its side effect: it stores the current count in FCacheTrxCount.
    e.GetAllCacheTrxCount();
    // The empty packet carries no transactions, but OnTransaction on the default orator marks step
    // 4 for its sender.
    if (e.DefaultOratorID() != e.OratorID()) e.SendToDefaultOrator(Engine::FrameBytes(e.NetPacketTransaction(TBytes{})));
}

void OnTransaction(TReceiveCall& ACall) {
    Engine& e = ACall.Engine;
    const TBytes bytes = Engine::NetPacketTransaction(ACall.Packet);
    // A node that is not enabled, or a packet of another iteration, still has its transactions
    // cached but marks no quorum step.
    if (!e.InIDList(TIDList::Enable, e.ValID()) || !ACall.OfCurrentIteration()) {
        TakeIntoCaches(e, bytes);
        return;
    }
    if (e.Orator()) {
        bool taken = false;
        {
            // This block ends before TakeIntoCaches takes CS2, because the approval locks CS2
            // first and the slots second.
            std::lock_guard lock(e.CSArrayTXData());
            TTXData data;
            data.SetData(ACall.Sender, e.IDIteration(), bytes);
            const int32_t slot = e.ArrayTXData().Add(data);
            // The slot must also carry this iteration's number; an index alone does not show that
            // the bytes were stored.
            taken = slot >= 0 && e.ArrayTXData().Data[static_cast<size_t>(slot)].IDIter == data.IDIter;
        }
        // Bytes no slot took are approved from the caches with the slots'.
        if (!taken) TakeIntoCaches(e, bytes);
    } else {
        TakeIntoCaches(e, bytes);
    }
    if (e.DefaultOrator()) e.SetQuorumStep(4, ACall.Sender, 1);
    Engine::Pause(1);
}

void OnGetBlock(TReceiveCall& ACall) {
    Engine& e = ACall.Engine;
    if (!ACall.FromDefaultOrator() || !ACall.OfCurrentIteration() || !e.Orator()) return;
    const auto chain = e.Parts().Chain;
    if (!chain) return;
    // Read before CS2 is taken; the default orator uses it below to add three blocks per holder,
    // 15 for five holders.
    const size_t holders = e.GetQMs().size();
    {
        // Mining runs under CS2, which is released before ApproveAllCachedBlocks takes it again. A
        // mining exception does not stop the approval.
        std::lock_guard lock(e.CS2());
        try {
            if (chain->NeedCalcMine()) {
                if (e.DefaultOrator()) e.AddWaitBlocksCount(static_cast<uint32_t>(3 * holders));
                int32_t written = 0;
                const TPrivateKey key = e.Parts().Wallet ? e.Parts().Wallet->CurrentPrivKey() : TPrivateKey{};
                chain->DoMining(key, written);
            }
        } catch (...) {
        }
    }
    TBytes blocks;
    const int32_t count = e.ApproveAllCachedBlocks(e.ArrayTXData(), blocks);
    if (count <= 0) blocks.clear();
    e.SetCountNewBlocks(count > 0 ? static_cast<uint64_t>(count) : 0);
    e.SetNewBlocks(blocks);
    // Sent even with no blocks, since the default orator marks step 5 on an empty batch too.
    e.SendToDefaultOrator(Engine::FrameBytes(e.NetPacketBlock(e.CountNewBlocks(), blocks)));
}

void OnBlock(TReceiveCall& ACall) {
    Engine& e = ACall.Engine;
    if (!ACall.OfCurrentIteration()) return;
    const uint64_t count = Engine::NetPacketBlockCount(ACall.Packet);
    const TBytes batch = Engine::NetPacketBlockBytes(ACall.Packet);
    if (ACall.FromOrator() && e.DefaultOrator()) {
        e.SetCountNewBlocks(count);
        e.SetNewBlocks(batch);
        const uint64_t last = e.GetLastBlock();
        // A batch must reach past the local chain: with 120 blocks here, one ending at 120 is not
        // written. An empty or unreadable batch counts as 0 and is skipped as well.
        if (BatchLastBlock(batch) > last) {
            std::string error;
            if (e.SetNewBlocks2(batch, error) && e.GetLastBlock() > last)
                e.SendToAllValidators(Engine::FrameBytes(e.NetPacketBlock(count, batch)));
        }
        {
            std::lock_guard lock(e.CSManagment());
            // One batch from the orator completes step 5 for all enabled validators at once,
            // whether or not it was written. IDList returns a copy, which the loop keeps alive.
            for (const uint64_t id : e.IDList(TIDList::Enable).Data) e.SetQuorumStep(5, id, 1);
        }
        Engine::Pause(1);
    } else if (ACall.FromDefaultOrator() && !e.DefaultOrator()) {
        e.SetCountNewBlocks(count);
        e.SetNewBlocks(batch);
        // The other validators write the batch under the same test, but do not pass it to
        // SendToAllValidators.
        if (BatchLastBlock(batch) > e.GetLastBlock()) {
            std::string error;
            e.SetNewBlocks2(batch, error);
        }
    }
}

void OnWaitBlockCount(TReceiveCall& ACall) {
    Engine& e = ACall.Engine;
    if (!ACall.OfCurrentIteration() || !ACall.FromOrator() || !e.DefaultOrator()) return;
    e.AddReceivedWaitBlocks(Engine::NetPacketWaitBlockCount(ACall.Packet));
}

constexpr THandlerEntry Handlers[] = {
    {tpGetTransaction, OnGetTransaction},
    {tpTransaction, OnTransaction},
    {tpGetBlock, OnGetBlock},
    {tpBlock, OnBlock},
    {tpWaitBlockCount, OnWaitBlockCount},
};

}  // namespace

std::span<const THandlerEntry> BlockHandlers() { return Handlers; }
