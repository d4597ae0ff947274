// The cache exchange: GetAllCacheTrx packs this node's pending transactions
// for another node and empties the caches; SetAllCacheTrx takes such a
// buffer into this node's caches after checking its whole layout and each
// item as the intake would.
#include "facade/CacheExchange.h"

#include <exception>
#include <mutex>

#include "AppCore/Logs.h"
#include "chain/MinedChain.h"
#include "chain/TransferBlock.h"
#include "facade/BlockChainInquiries.h"
#include "facade/BytesToBaseBlock.h"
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
        // The cache lock is taken before the block-write lock; code that needs both must keep this
        // order, or two threads could each wait for the other.
        std::unique_lock cacheLock(FCSCacheTrx);
        std::unique_lock writeLock(FCSWriteBlocks);
        // Declared outside the try so that the handler can log how far into a section the layout
        // check got.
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
            // Accepted images wait here as copies until every item has been checked. An item that
            // does not read throws and ends the whole call, whereas a refused one is logged and
            // left out.
            std::vector<std::pair<TBaseChain*, TBytes>> taken;
            for (size_t i = 0; i < items.size(); ++i) {
                const auto block = BytesToBaseBlock(items[i].Image);
                if (!block) throw std::runtime_error("an item of " + TypesChainToStr(items[i].Kind) + " does not read");
                const std::string refusal = CacheItemRefusal(FLinkChain, keys, *block, own);
                if (!refusal.empty()) {
                    BlockChainLogs.DoAlert(kSetAll, "item " + std::to_string(i) + " of " +
                                                        TypesChainToStr(items[i].Kind) + " dropped: " + refusal);
                    continue;
                }
                taken.emplace_back(FLinkChain.ChainOf(items[i].Kind), block->GetData());
            }
            for (const auto& [chain, image] : taken) chain->SetBlock(image);
            // Dropped items are not counted: 5 items with 2 refused give 3. An empty buffer gives
            // 0, which differs from the -1 of a failure.
            result = static_cast<int32_t>(taken.size());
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
