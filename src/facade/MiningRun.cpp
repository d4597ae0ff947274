// The weekly mining reward run: part of the reward pool (the "TVRC" balance
// of account 0) is paid to every holder of the mining right (active miners)
// and to every validator that signed a main block since the last run
// (passive miners), one signed transfer each, and the run is recorded in the
// mined chain. The blocks go to the pending caches and are approved like any
// transaction; the initial speaker writes them at once.
#include <cmath>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <unordered_set>

#include "AppCore/Logs.h"
#include "chain/MainChain.h"
#include "chain/MinedChain.h"
#include "chain/MiningChain.h"
#include "chain/TokensChain.h"
#include "chain/TransferChain.h"
#include "facade/BlockChainInquiries.h"
#include "platform/Clock.h"
#include "wallet/WalletCore.h"

namespace {

constexpr const char* kNativeCoin = "TVRC";
constexpr uint64_t kRewardPoolAccount = 0;
constexpr double kActiveFraction = 0.0019468;
constexpr double kPassiveFraction = 0.0011932;
// A share is paid only when it is strictly greater.
constexpr uint64_t kPaymentThreshold = 100000;

bool IsInitialSpeaker() { return InitialSpeakerOf(NodeState.load()); }

// The pool's part for one miner of a group: the pool times the fraction over
// the group's size, to the nearest unit (a half to the even one).
uint64_t Share(uint64_t APool, double AFraction, size_t AMiners) {
    const double share = std::nearbyint(static_cast<double>(APool) * AFraction / static_cast<double>(AMiners));
    return share >= 18446744073709551616.0 ? UINT64_MAX : static_cast<uint64_t>(share);
}

std::string ElapsedText(int64_t AStartMillis) {
    return platform::FormatDateTime(platform::UtcFromUnixMillis(platform::UnixMillisNow() - AStartMillis),
                                    "hh:nn:ss.zzz");
}

}  // namespace

std::vector<uint64_t> TBlockChainInquiries::GetQMs() const { return MiningChain->GetQMs(); }

void TBlockChainInquiries::DoMining(const TWallet& AWallet, int32_t& ACountBlocks) {
    constexpr const char* kProc = "TBlockChainInquiries.DoMining";
    std::lock_guard writeLock(FCSWriteBlocks);
    BlockChainLogs.DoAlert(kProc, "<<< START >>>");
    ACountBlocks = 0;
    try {
        if (FCalcMiningResultCache.isSuccesful()) {
            ACountBlocks = FCalcMiningResultCache.DoWriteToBCCache(
                *TransferChain, *MinedChain, [this](TByteView AImage) { return RewardBlockWritten(AImage); });
        } else if (MiningChain->GetLastBlockID() != 0) {
            // Active miners: the holders of the right, each once, in the
            // order they got it.
            std::vector<uint64_t> actives;
            std::unordered_set<uint64_t> seen;
            for (uint64_t owner : MiningChain->GetQMs())
                if (seen.insert(owner).second) actives.push_back(owner);

            // Passive miners: the witnesses of the main blocks from the last
            // run's last block on, each once, account 0 aside.
            const auto lastRun = MinedChain->GetKindBlock(MinedChain->GetLastBlockID());
            if (!lastRun) throw std::runtime_error("the last mined block cannot be read");
            const uint64_t from = lastRun->Header.VersionData == 0 ? lastRun->Trx.MinedInfo.FromBlock : 0;
            const uint64_t last = MainChain->GetLastBlockID();
            std::vector<uint64_t> passives;
            seen.clear();
            for (uint64_t j = from; j <= last; ++j) {
                const auto block = MainChain->GetBlock(j);
                if (!block) throw std::runtime_error("main block " + UInt64Text(j) + " cannot be read");
                const uint64_t witness = block->Header.WitnessID;
                if (witness != 0 && seen.insert(witness).second) passives.push_back(witness);
            }

            const uint64_t coin = TokensChain->GetIDToken(TSymbol::FromString(kNativeCoin));
            const uint64_t pool = TransferChain->GetBalance(kRewardPoolAccount, coin);
            const uint64_t activeShare = Share(pool, kActiveFraction, actives.size());
            const uint64_t passiveShare = passives.empty() ? 0 : Share(pool, kPassiveFraction, passives.size());

            ACountBlocks = static_cast<int32_t>(actives.size() + passives.size());
            FCalcMiningResultCache.Clear();
            FCalcMiningResultCache.SetCount(static_cast<int32_t>(actives.size()),
                                            static_cast<int32_t>(passives.size()));
            // A run that failed is reported as failed.
            if (CalcMining(AWallet, activeShare, passiveShare, actives, passives) < 0) ACountBlocks = -1;
        }
    } catch (const std::exception& e) {
        ACountBlocks = -1;
        BlockChainLogs.DoError(kProc, std::string("ERROR: ") + e.what());
    }
    BlockChainLogs.DoAlert(kProc, "<<< STOP >>>");
}

int32_t TBlockChainInquiries::CalcMining(const TWallet& AWallet, uint64_t AValueActive, uint64_t AValuePassive,
                                         const std::vector<uint64_t>& AIDActives,
                                         const std::vector<uint64_t>& AIDPassives) {
    constexpr const char* kProc = "TBlockChainInquiries.CalcMining";
    const int64_t start = platform::UnixMillisNow();
    BlockChainLogs.DoAlert(kProc, "<<< START >>> cnt Active: " + std::to_string(AIDActives.size()) +
                                      " cnt Passive: " + std::to_string(AIDPassives.size()) +
                                      " AValueActive: " + UInt64Text(AValueActive) +
                                      " AValuePassive: " + UInt64Text(AValuePassive));
    int32_t result = 0;
    try {
        std::lock_guard writeLock(FCSWriteBlocks);
        const int64_t runTime = platform::UnixSecondsNow();
        const uint64_t coin = TokensChain->GetIDToken(TSymbol::FromString(kNativeCoin));

        // Every block of the run is built and signed before any is cached,
        // so a run that fails leaves nothing pending.
        auto reward = [&](uint64_t ATo, uint64_t AAmount) {
            TTransferTrxV0 t;
            t.TransferInfo.DateTimeUnix = runTime;
            t.TransferInfo.DirectFrom = kRewardPoolAccount;
            t.TransferInfo.DirectTo = ATo;
            t.TransferInfo.Amount = AAmount;
            t.TransferInfo.TokenID = coin;
            t.SignTrx(AWallet);
            if (t.OwnerSign.IsEmpty())
                throw std::runtime_error("the reward transfer to " + UInt64Text(ATo) + " cannot be signed");
            return TTransferBlockV1(t, THash{}).GetData();
        };
        TArrayBytes actives, passives;
        if (AValueActive > kPaymentThreshold)
            for (uint64_t id : AIDActives) actives.push_back(reward(id, AValueActive));
        if (AValuePassive > kPaymentThreshold)
            for (uint64_t id : AIDPassives) passives.push_back(reward(id, AValuePassive));
        // The record names the account whose key signs it. The initial
        // speaker writes it at once, so it names what its other blocks of
        // this call name: the signing wallet's account, or 0 while it has none.
        TMinedTrxV0 record;
        record.MinedInfo.IDWitness = IsInitialSpeaker() ? SpeakerWitness(AWallet) : WalletID.load();
        record.MinedInfo.FromBlock = MainChain->GetLastBlockID();
        record.MinedInfo.DateTime = runTime;
        if (!record.SignTrx(AWallet)) throw std::runtime_error("the mined record cannot be signed");
        const TBytes mined = TMinedBlockV0(record, THash{}).GetData();

        for (const TBytes& image : actives) {
            TransferChain->SetBlock(image);
            FCalcMiningResultCache.ActiveAdd(image);
        }
        for (const TBytes& image : passives) {
            TransferChain->SetBlock(image);
            FCalcMiningResultCache.PassiveAdd(image);
        }
        MinedChain->SetBlock(mined);
        FCalcMiningResultCache.SetMinedChainCache(mined);
        result = static_cast<int32_t>(actives.size() + passives.size() + 1);

        if (IsInitialSpeaker()) {
            if (!actives.empty() || !passives.empty()) ApproveAtOnce(TTypesChain::Transfers, AWallet);
            ApproveAtOnce(TTypesChain::Mined, AWallet);
        }
    } catch (const std::exception& e) {
        result = -1;
        BlockChainLogs.DoError(kProc, std::string("ERROR: ") + e.what());
    }
    BlockChainLogs.DoAlert(kProc, "<<< STOP >>> cnt: " + std::to_string(result) + " Time execute: " +
                                      ElapsedText(start));
    return result;
}

bool TBlockChainInquiries::RewardBlockWritten(TByteView AImage) {
    const auto header = THeader::FromBytes(AImage);
    if (!header) return false;
    if (header->TypeBlock == TTypesChain::Mined) {
        TMinedBlockV0 run;
        if (!run.SetData(AImage)) return false;
        const TBytes record = run.GetDataWithoutHeader();
        // Records are written in the order they were computed, so the run's
        // own is among those not older than it, from the last block back.
        for (uint64_t n = MinedChain->GetLastBlockID(); n > 0; --n) {
            const auto block = MinedChain->GetKindBlock(n);
            if (!block) continue;
            if (block->GetDataWithoutHeader() == record) return true;
            if (block->Trx.MinedInfo.DateTime < run.Trx.MinedInfo.DateTime) break;
        }
        return false;
    }
    TTransferBlockV1 transfer;
    if (!transfer.SetData(AImage)) return false;
    return TransferWithOwnerSign(transfer.Trx.OwnerSign);
}

bool TBlockChainInquiries::TransferWithOwnerSign(const TSignedHash& AOwnerSign) {
    for (uint64_t n : FQueryIndex.TransferBlocksBySign(AOwnerSign)) {
        const auto block = TransferChain->GetKindBlock(n);
        if (block && block->Trx.OwnerSign == AOwnerSign) return true;
    }
    return false;
}
