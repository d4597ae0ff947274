// The cache exchange: GetAllCacheTrx packs this node's pending transactions
// for another node and empties the caches; SetAllCacheTrx takes such a
// buffer into this node's caches after checking its whole layout and each
// item as the intake would, a mining right only with its payment.
#include "facade/CacheExchange.h"

#include <exception>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "AppCore/Logs.h"
#include "chain/MinedChain.h"
#include "chain/MiningChain.h"
#include "chain/TransferBlock.h"
#include "facade/BlockChainInquiries.h"
#include "facade/BytesToBaseBlock.h"
#include "facade/MiningPayment.h"
#include "facade/RecordSigners.h"
#include "wallet/WalletCore.h"

namespace {

constexpr const char* kGetAll = "TBlockChainInquiries.GetAllCacheTrx";
constexpr const char* kSetAll = "TBlockChainInquiries.SetAllCacheTrx";

}  // namespace

TBytes TakeAndPackCaches(const TLinkChain& ALinkChain, const TCachePacker& APack) {
    // Only chains that exist get a section, so the ChainOf calls below, made for the kinds in this
    // list, look up chains already found once.
    std::vector<TCacheSection> sections;
    sections.reserve(kCacheSectionOrder.size());
    for (TTypesChain kind : kCacheSectionOrder) {
        TBaseChain* chain = ALinkChain.ChainOf(kind);
        if (chain) sections.push_back({kind, chain->TakeCache()});
    }
    TBytes packed;
    try {
        // The caches are already empty at this point, so until packing succeeds these sections
        // hold the images taken. APack gets them by const reference, which leaves them intact for
        // the catch block to move back.
        packed = APack(sections);
    } catch (...) {
        for (TCacheSection& s : sections) ALinkChain.ChainOf(s.Kind)->PutBackCache(std::move(s.Images));
        throw;
    }
    // The chains keep the storage of the runs for their next images.
    for (TCacheSection& s : sections) ALinkChain.ChainOf(s.Kind)->RecycleCache(std::move(s.Images));
    return packed;
}

std::string CacheItemRefusal(const TLinkChain& ALinkChain, TAccountKeys& AKeys, const TBaseBlock& ABlock,
                             uint64_t AOwnAccount) {
    const TTypesChain kind = ABlock.Header.TypeBlock;
    // The casts in this function rely on the block's class matching its header's kind, as it does
    // for blocks made by BytesToBaseBlock.
    if (kind == TTypesChain::Mined &&
        static_cast<const TMinedBlockV0&>(ABlock).Trx.MinedInfo.IDWitness != AOwnAccount)
        return "a reward run of another witness";
    if (!RecordSignerVerifies(ALinkChain, AKeys, kind, ABlock.GetDataWithoutHeader(), AOwnAccount)) {
        // The signature has already failed here; the source account only selects which message is
        // given.
        const bool pool = kind == TTypesChain::Transfers &&
                          static_cast<const TTransferBlockV0&>(ABlock).Trx.TransferInfo.DirectFrom == 0;
        return pool ? "a transfer from account 0 not signed by this node" : "the record's signature does not verify";
    }
    return {};
}

void DropUnpaidMiningRights(std::vector<std::unique_ptr<TBaseBlock>>& ABlocks, std::optional<uint64_t> APrice,
                            const std::function<void(size_t AIndex)>& ADropped) {
    // Payments still unmatched, per owner.
    std::unordered_map<uint64_t, size_t> payments;
    for (const auto& block : ABlocks)
        if (block && block->Header.TypeBlock == TTypesChain::Transfers && block->Header.VersionData == 0) {
            const TTransferInfoV0& t = static_cast<const TTransferBlockV0&>(*block).Trx.TransferInfo;
            if (PaysForMiningRight(t, t.DirectFrom, APrice)) ++payments[t.DirectFrom];
        }
    for (size_t i = 0; i < ABlocks.size(); ++i) {
        if (!ABlocks[i] || ABlocks[i]->Header.TypeBlock != TTypesChain::Mining) continue;
        const auto paid = payments.find(static_cast<const TMiningBlockV0&>(*ABlocks[i]).Trx.MiningInfo.OwnerID);
        if (paid != payments.end() && paid->second > 0) {
            --paid->second;
            continue;
        }
        ABlocks[i].reset();
        ADropped(i);
    }
}

TBytes TBlockChainInquiries::GetAllCacheTrx() {
    TBytes result;
    {
        std::lock_guard cacheLock(FCSCacheTrx);
        try {
            result = TakeAndPackCaches(FLinkChain, PackCacheSections);
        } catch (const std::exception& e) {
            BlockChainLogs.DoError(kGetAll, std::string("ERROR: ") + e.what());
            // An error gives the same empty result as having nothing pending; only the log tells
            // them apart. If packing was what failed, the images are back in their caches by now.
            result.clear();
        }
    }
    // Called once the lock's scope has ended, on success and failure alike.
    GetAllCacheTrxCount();
    return result;
}

int32_t TBlockChainInquiries::SetAllCacheTrx(TByteView AData) {
    int32_t result = 0;
    {
        std::unique_lock cacheLock(FCSCacheTrx);
        std::unique_lock writeLock(FCSWriteBlocks);
        uint64_t inSection = 0;
        try {
            std::vector<TCacheItem> items;
            std::string error;
            // Nothing is cached from a buffer whose layout breaks anywhere.
            if (!ReadCacheBuffer(AData, items, error, inSection)) throw std::runtime_error(error);
            // Each item is checked before anything is cached, so a failure
            // caches nothing; an item the intake would refuse is dropped.
            TAccountKeys keys(FLinkChain);
            const uint64_t own = WalletID.load();
            auto drop = [&](size_t i, const std::string& why) {
                BlockChainLogs.DoAlert(kSetAll, "item " + std::to_string(i) + " of " +
                                                    TypesChainToStr(items[i].Kind) + " dropped: " + why);
            };
            std::vector<std::unique_ptr<TBaseBlock>> blocks(items.size());
            for (size_t i = 0; i < items.size(); ++i) {
                blocks[i] = BytesToBaseBlock(items[i].Image);
                if (!blocks[i])
                    throw std::runtime_error("an item of " + TypesChainToStr(items[i].Kind) + " does not read");
                const std::string refusal = CacheItemRefusal(FLinkChain, keys, *blocks[i], own);
                if (!refusal.empty()) {
                    drop(i, refusal);
                    blocks[i].reset();
                }
            }
            DropUnpaidMiningRights(blocks, MiningRightPrice(*TokensChain),
                                   [&](size_t i) { drop(i, "a mining right without its payment"); });
            int32_t taken = 0;
            for (const auto& block : blocks)
                if (block) {
                    FLinkChain.ChainOf(block->Header.TypeBlock)->SetBlock(block->GetData());
                    ++taken;
                }
            result = taken;
        } catch (const std::exception& e) {
            BlockChainLogs.DoError(kSetAll, "ChainCounter: " + std::to_string(inSection) + " ERROR: " + e.what());
            result = -1;
        }
        writeLock.unlock();
        cacheLock.unlock();
    }
    GetAllCacheTrxCount();
    return result;
}
