// Block approval by the orator and the writing of received block batches.
#include <limits>

#include "AppCore/PacketCodes.h"
#include "consensus/ConsensusCore.h"
#include "facade/BuferHeader.h"
#include "net/Packet.h"
#include "platform/Console.h"

// Feeds the collected buffers into the chain's caches, reports the sum of the read counts, then
// has the chain approve blocks with this node's key. FCS2 is held throughout and FCSArrayTXData is
// taken inside it, so code that needs both must keep that order. Each failure exit returns 0 with
// ABlocks empty.
int32_t TConsensusCore2::ApproveAllCachedBlocks(const TArrayTXData& ATXData, TBytes& ABlocks) {
    std::lock_guard cacheLock(FCS2);
    ABlocks.clear();
    if (!FParts.Chain) return 0;
    try {
        std::lock_guard collectionLock(FCSArrayTXData);
        // Only buffers the facade read count; an unreadable one adds nothing.
        uint64_t count = 0;
        for (const TTXData& data : ATXData.Data) {
            if (data.TX.empty()) continue;
            const int32_t read = FParts.Chain->SetAllCacheTrx(data.TX);
            if (read > 0) count += static_cast<uint64_t>(read);
        }
        // Saturates instead of wrapping: a sum of 4294967301 is reported as 4294967295, where a
        // plain cast would give 5.
        const uint32_t reported = count > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                                                : static_cast<uint32_t>(count);
        if (!DefaultOrator())
            SendToDefaultOrator(FrameBytes(NetPacketWaitBlockCount(reported)));
        else
            AddWaitBlocksCount(reported);
    } catch (...) {
        // An exception while collecting or reporting ends the call before anything is approved.
        return 0;
    }
    try {
        int32_t blocks = 0;
        const TPrivateKey key = TPrivateKey::FromBytes(PrivKey().ToBytes());
        ABlocks = FParts.Chain->ApproveBlocksToBytes2(FValID.load(), key, blocks);
        // A failed approval reports no blocks, never a negative count.
        if (blocks <= 0) {
            ABlocks.clear();
            return 0;
        }
        return blocks;
    } catch (...) {
        ABlocks.clear();
        return 0;
    }
}

bool TConsensusCore2::SetNewBlocks2(TByteView ABlocks, std::string& AError) {
    AError.clear();
    bool result = false;
    std::lock_guard lock(FCSSetNewBlocks);
    if (!FParts.Chain || ABlocks.empty()) return false;
    bool grew = false;
    try {
        const TBuferHeader header =
            TBuferHeader::FromBytes(ABlocks, [](const void*, const std::string&, const std::exception&) {});
        if (header.IsEmpty()) return false;
        // Taken before the write, so that a batch accepted without lengthening the main chain is
        // not sent on to clients.
        const uint64_t before = FParts.Chain->MainChainCount();
        result = FParts.Chain->SetNewBlocks(ABlocks, AError);
        if (result) {
            grew = FParts.Chain->MainChainCount() > before;
            Msg("NewBlocks: " + std::to_string(FCountNewBlocks.load()), tcSuccesful);
        }
    } catch (...) {
        // The result keeps what SetNewBlocks returned: an exception raised after a successful
        // write still gives true, but skips the send below.
        return result;
    }
    if (result && grew) {
        try {
            SendToAllClient(TPacket::CreatePacket(CMD_RESPONSE_GET_NEW_BLOCKS, TBytes(ABlocks.begin(), ABlocks.end())).ToBytes());
        } catch (...) {
        }
    }
    return result;
}
