// Transaction intake of the chain facade: new transactions from peers into
// the pending caches of the chains.
#include <exception>
#include <mutex>
#include <span>
#include <vector>

#include "AppCore/Logs.h"
#include "chain/AccountChain.h"
#include "chain/CommissionChain.h"
#include "chain/MainChain.h"
#include "chain/MinedChain.h"
#include "chain/MiningChain.h"
#include "chain/MultiSignChain.h"
#include "chain/ServiceChain.h"
#include "chain/ServiceResultChain.h"
#include "chain/TokensChain.h"
#include "chain/TransferChain.h"
#include "chain/VotingResultChain.h"
#include "facade/AccountKeys.h"
#include "facade/BlockChainInquiries.h"
#include "facade/MiningPayment.h"
#include "facade/RecordSigners.h"
#include "facade/SpeakerBatch.h"

namespace {

// The image of a new block of class TBlock holding the record at the start
// of ARecord (which holds at least the record).
template <class TBlock>
TBytes NewImage(TByteView ARecord) {
    // The record is decoded, wrapped in a block with a default THash and written out again as
    // bytes, the form in which SetBlock takes it. The decoded record is dereferenced unchecked, so
    // callers compare the length first.
    return TBlock(*TBlock::TrxType::FromBytes(ARecord), THash{}).GetData();
}

// What an intake of one kind reads: the length of its input and how the
// cached block is made from its (last) record.
struct TIntakeKind {
    // A minimum: shorter input is refused before it is cut up, longer input is accepted.
    size_t InputSize;
    // Receives the record alone; for Service that is the part after the payment.
    TBytes (*Image)(TByteView ARecord);
};

// Maps a kind to its input length and block type. Main, VoteRequest and FastIndex, or a value
// outside the enum, give false and leave AOut untouched. There is no default label, so a compiler
// that checks switches can point out a newly added kind that has no case here.
bool IntakeKind(TTypesChain AKind, TIntakeKind& AOut) {
    switch (AKind) {
        case TTypesChain::Accounts: AOut = {TAccountTrxV0::Size, &NewImage<TAccountBlockV0>}; return true;
        case TTypesChain::Tokens: AOut = {TTokensTrxV0::Size, &NewImage<TTokensBlockV0>}; return true;
        case TTypesChain::Transfers: AOut = {TTransferTrxV0::Size, &NewImage<TTransferBlockV1>}; return true;
        case TTypesChain::MultiSigns: AOut = {TMultiSignTrxV0::Size, &NewImage<TMultiSignBlockV0>}; return true;
        case TTypesChain::VotingResults:
            AOut = {TVotingResultTrxV0::Size, &NewImage<TVotingResultBlockV0>};
            return true;
        case TTypesChain::Commissions: AOut = {TCommissionTrxV0::Size, &NewImage<TCommissionBlockV0>}; return true;
        // The payment; the mining block is made from it apart.
        case TTypesChain::Mining: AOut = {TTransferTrxV0::Size, &NewImage<TTransferBlockV0>}; return true;
        // Two records back to back: the payment, then the service record. The length covers both,
        // the image is made from the second.
        case TTypesChain::Service:
            AOut = {TTransferTrxV0::Size + TServiceV0::Size, &NewImage<TServiceBlockV0>};
            return true;
        case TTypesChain::ServiceResult: AOut = {TServiceResultV0::Size, &NewImage<TServiceResultBlockV0>}; return true;
        case TTypesChain::Mined: AOut = {TMinedTrxV0::Size, &NewImage<TMinedBlockV0>}; return true;
        case TTypesChain::Main:
        case TTypesChain::VoteRequest:
        case TTypesChain::FastIndex: break;
    }
    return false;
}

// A shortfall is an error of the intake, not a refusal.
void CheckFunds(const TTransferChain& AChain, const TTransferTrxV0& ATransfer) {
    // The sender's balance in the transferred token decides, and spending all of it is allowed:
    // with a balance of 100, an amount of 100 passes and 101 throws. The throw lands in the
    // caller's catch, which answers false but still recounts the caches, while a refusal returns
    // at once.
    const TTransferInfoV0& t = ATransfer.TransferInfo;
    if (t.Amount > AChain.GetBalance(t.DirectFrom, t.TokenID)) throw std::runtime_error("Not enough funds");
}

bool IsInitialSpeaker() { return InitialSpeakerOf(NodeState.load()); }


// The kinds the initial speaker writes at once (the others wait in their
// caches for a batch).
bool ApprovedAtOnce(TTypesChain AKind) {
    switch (AKind) {
        case TTypesChain::Accounts:
        case TTypesChain::Tokens:
        case TTypesChain::Transfers:
        case TTypesChain::Mining:
        case TTypesChain::Service:
        case TTypesChain::ServiceResult:
        case TTypesChain::Mined: return true;
        default: return false;
    }
}

}  // namespace

bool TBlockChainInquiries::SetTrxCacheChain(TTypesChain TypeChain, TByteView ABytes, const TWallet& AWallet,
                                            uint64_t& ACountBlocks) {
    TTrxRequest request{TypeChain, ABytes, &AWallet};
    SetTrxCacheChains(std::span<TTrxRequest>(&request, 1));
    ACountBlocks = request.CountBlocks;
    return request.Taken;
}

void TBlockChainInquiries::SetTrxCacheChains(std::span<TTrxRequest> ARequests) {
    if (!IsInitialSpeaker()) {
        for (TTrxRequest& r : ARequests) {
            TIntakeResult result;
            {
                std::lock_guard cacheLock(FCSCacheTrx);
                result = TakeTrx(r.Kind, r.Bytes, *r.Wallet, nullptr, r.CountBlocks);
            }
            r.Taken = result == TIntakeResult::Taken;
            if (result != TIntakeResult::Refused) GetAllCacheTrxCount();
        }
        return;
    }
    // Leader and followers: the requests wait in the queue while a group
    // runs; the first waiter to find none running takes every queued request
    // and runs them as the next group, for all of their callers.
    TGroupEntry entry{ARequests};
    {
        std::unique_lock lock(FGroupLock);
        FGroupQueue.push_back(&entry);
        while (!entry.Done) {
            if (FGroupRunning) {
                FGroupDone.wait(lock);
                continue;
            }
            FGroupRunning = true;
            std::vector<TGroupEntry*> group;
            group.swap(FGroupQueue);
            lock.unlock();
            RunSpeakerGroup(group);
            lock.lock();
            for (TGroupEntry* e : group) e->Done = true;
            FGroupRunning = false;
            FGroupDone.notify_all();
        }
    }
}

void TBlockChainInquiries::RunSpeakerGroup(const std::vector<TGroupEntry*>& AGroup) noexcept {
    std::vector<TTrxRequest*> taken;  // the requests whose blocks are in the batch
    const auto refuseTaken = [&] {
        for (TTrxRequest* r : taken) r->Result = TIntakeResult::Failed;
        taken.clear();
    };
    // The group's log lines go to the file with one write once it is done.
    TLogBatch logLines(BlockChainLogs);
    try {
        std::lock_guard cacheLock(FCSCacheTrx);
        std::lock_guard writeLock(FCSWriteBlocks);
        TSpeakerBatch batch(*MainChain);
        // In arrival order, each one checked against the chains as the ones
        // before it left them, exactly as one by one.
        for (TGroupEntry* e : AGroup)
            for (TTrxRequest& r : e->Requests) {
                r.CountBlocks = 0;
                r.Result = TakeTrx(r.Kind, r.Bytes, *r.Wallet, &batch, r.CountBlocks);
                // An approval that broke off dropped the whole batch, and with
                // it the blocks of the requests before.
                if (batch.TakeDropped()) refuseTaken();
                if (r.Result == TIntakeResult::Taken) taken.push_back(&r);
            }
        // The answers go out once the blocks and their main blocks are on the
        // disk; a batch that cannot be put there is cut off again.
        if (!batch.Commit()) refuseTaken();
    } catch (...) {
        refuseTaken();
    }
    bool counted = false;
    for (TGroupEntry* e : AGroup)
        for (TTrxRequest& r : e->Requests) {
            r.Taken = r.Result == TIntakeResult::Taken;
            if (!r.Taken) r.CountBlocks = 0;
            counted = counted || r.Result != TIntakeResult::Refused;
        }
    // Once for the group, by its leader: a caller that counted on its own
    // would wait for FCSCacheTrx behind the next group, which then forms
    // without it.
    if (counted) GetAllCacheTrxCount();
}

TBlockChainInquiries::TIntakeResult TBlockChainInquiries::TakeTrx(TTypesChain TypeChain, TByteView ABytes,
                                                                  const TWallet& AWallet, TSpeakerBatch* ABatch,
                                                                  uint64_t& ACountBlocks) {
    using R = TIntakeResult;
    TIntakeKind kind{};
    // A kind no transaction is taken for: nothing was taken.
    if (!IntakeKind(TypeChain, kind)) return R::Refused;
    if (ABytes.size() < kind.InputSize) return R::Refused;
    if (ABatch && ApprovedAtOnce(TypeChain) && !SpeakerKeySigns(AWallet)) {
        BlockChainLogs.DoError("TBlockChainInquiries.SetTrxCacheChain",
                               "ERROR no open wallet whose key signs: a transaction of " + TypesChainToStr(TypeChain) +
                                   " cannot be approved and is refused");
        return R::Refused;
    }
    bool approving = false;
    try {
        TAccountKeys keys(FLinkChain);
        // Kinds 8 and 10 begin with the transfer that pays for them.
        const bool paid = TypeChain == TTypesChain::Mining || TypeChain == TTypesChain::Service;
        const TByteView record =
            TypeChain == TTypesChain::Service ? ABytes.subspan(TTransferTrxV0::Size) : ABytes.first(kind.InputSize);
        if (paid && !RecordSignerVerifies(FLinkChain, keys, TTypesChain::Transfers, ABytes, 0)) return R::Refused;
        // The mining right is signed by nobody: its payment is its check,
        // the price paid by its owner to the reward pool.
        if (TypeChain == TTypesChain::Mining) {
            const TTransferInfoV0 pay = TTransferTrxV0::FromBytes(ABytes)->TransferInfo;
            if (!PaysForMiningRight(pay, pay.DirectFrom, MiningRightPrice(*TokensChain))) return R::Refused;
        } else if (!RecordSignerVerifies(FLinkChain, keys, TypeChain, record, 0)) {
            return R::Refused;
        }
        if (TypeChain == TTypesChain::Tokens &&
            TokensChain->GetIDToken(TTokensTrxV0::FromBytes(record)->TokensInfo.Symbol) != 0)
            return R::Refused;

        const auto payment = TTransferTrxV0::FromBytes(ABytes);
        if (paid || TypeChain == TTypesChain::Transfers) CheckFunds(*TransferChain, *payment);
        if (paid)
            TransferChain->SetBlock(TypeChain == TTypesChain::Mining ? NewImage<TTransferBlockV0>(ABytes)
                                                                     : NewImage<TTransferBlockV1>(ABytes));
        if (TypeChain == TTypesChain::Mining) {
            TMiningTrxV0 right;
            right.MiningInfo.OwnerID = payment->TransferInfo.DirectFrom;
            MiningChain->SetBlock(TMiningBlockV0(right, THash{}).GetData());
        } else {
            FLinkChain.ChainOf(TypeChain)->SetBlock(kind.Image(record));
        }
        if (TypeChain == TTypesChain::Transfers && BlockChainLogs.Active())
            BlockChainLogs.DoAlert("SetTrxCacheChain", "TransferInfo: " + payment->TransferInfo.ToString());

        if (ABatch) {
            bool own = true;
            approving = true;
            ACountBlocks = ApproveInBatch(TypeChain, AWallet, *ABatch, own);
            // Taken only when its own blocks were written.
            if (!own) return R::Failed;
        }
        return R::Taken;
    } catch (const std::exception&) {
        // Nothing of an approval that broke off is kept (a shortfall of
        // funds is found before it starts).
        if (approving) ABatch->Drop();
        return R::Failed;
    }
}

// Takes a fee transfer followed by a token record and caches both as pending. Unlike
// SetTrxCacheChain it approves nothing at once, so the wallet is not needed.
bool TBlockChainInquiries::CreateTokenWithCommisson(TByteView ABytes, const TWallet& /*AWallet*/) {
    bool result = true;
    {
        std::lock_guard cacheLock(FCSCacheTrx);
        constexpr size_t size = TTransferTrxV0::Size + TTokensTrxV0::Size;
        if (ABytes.size() < size) return false;
        try {
            TAccountKeys keys(FLinkChain);
            const TByteView fee = ABytes.first(TTransferTrxV0::Size);
            // Cut to the exact record length, so surplus bytes at the end of the input are
            // ignored.
            const TByteView token = ABytes.subspan(TTransferTrxV0::Size, TTokensTrxV0::Size);
            if (!RecordSignerVerifies(FLinkChain, keys, TTypesChain::Transfers, fee, 0)) return false;
            // Both records are checked before either is cached, so a refused
            // token leaves no fee pending.
            CheckFunds(*TransferChain, *TTransferTrxV0::FromBytes(fee));
            if (!RecordSignerVerifies(FLinkChain, keys, TTypesChain::Tokens, token, 0)) return false;
            if (TokensChain->GetIDToken(TTokensTrxV0::FromBytes(token)->TokensInfo.Symbol) != 0) return false;
            // Both go in under one hold of the cache lock, so no other intake gets between the fee
            // and its token.
            TransferChain->SetBlock(NewImage<TTransferBlockV1>(fee));
            TokensChain->SetBlock(NewImage<TTokensBlockV0>(token));
        } catch (const std::exception&) {
            result = false;
        }
    }
    GetAllCacheTrxCount();
    return result;
}

// Adds up the pending records of the listed chains, stores the sum in FCacheTrxCount and returns
// it. A failure is logged and shows as -1, which callers must tell apart from an empty cache, 0.
int32_t TBlockChainInquiries::GetAllCacheTrxCount() {
    std::lock_guard cacheLock(FCSCacheTrx);
    try {
        size_t count = 0;
        // The casts give the braced list a single element type; with the different chain types the
        // loop would not compile.
        for (TBaseChain* chain : {static_cast<TBaseChain*>(AccountsChain), static_cast<TBaseChain*>(MultiSignChain),
                                  static_cast<TBaseChain*>(VotingResultChain),
                                  static_cast<TBaseChain*>(CommissionChain), static_cast<TBaseChain*>(TransferChain),
                                  static_cast<TBaseChain*>(TokensChain), static_cast<TBaseChain*>(MiningChain),
                                  static_cast<TBaseChain*>(ServiceChain), static_cast<TBaseChain*>(ServiceResultChain)})
            count += chain->GetCacheCount();
        FCacheTrxCount = static_cast<int32_t>(count);
    } catch (const std::exception& e) {
        BlockChainLogs.DoError("TBlockChainInquiries.GetAllCacheTrxCount", std::string("ERROR: ") + e.what());
        FCacheTrxCount = -1;
    }
    return FCacheTrxCount;
}
