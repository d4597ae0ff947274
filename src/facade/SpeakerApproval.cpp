// The initial speaker's approval at intake, and the registration of a
// written block in the main chain. The speaker signs as the orator of a
// batch does: a version-1 block carries the wallet's signature of the
// statement that it approved that one block, every other block the
// wallet's signature of its hash.
#include <exception>
#include <map>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "AppCore/CryptoCore/Sha256.h"
#include "chain/AccountChain.h"
#include "chain/MainChain.h"
#include "chain/MinedChain.h"
#include "chain/MiningChain.h"
#include "chain/ServiceChain.h"
#include "chain/ServiceResultChain.h"
#include "chain/TokensChain.h"
#include "chain/TransferChain.h"
#include "facade/BlockChainInquiries.h"
#include "facade/RangeStatement.h"
#include "facade/SpeakerBatch.h"
#include "AppCore/Logs.h"
#include "platform/Clock.h"
#include "wallet/WalletCore.h"

namespace {

// Signs as the orator does, under the witness AWitness: a version-1 block
// with a range statement for its own number, a version-0 block by its header.
TBlockSigner SignAsOrator(const TWallet& AWallet, uint64_t AWitness) {
    return [&AWallet, AWitness](TBaseBlock& ABlock, const THash& APreviousHash, uint64_t APreviosID) {
        if (ABlock.Header.VersionData != 1)
            return ABlock.SignBlock2(AWitness, AWallet.PrivKey, APreviousHash, APreviosID);
        TSignedHash sign;
        return SignRangeStatement(AWallet.PrivKey.View(), AWitness, ABlock.Header.TypeBlock, APreviosID + 1,
                                  APreviosID + 1, sign) &&
               ABlock.SignBlock3(AWitness, AWallet.PrivKey, APreviousHash, APreviosID, sign);
    };
}

}  // namespace

bool TBlockChainInquiries::RegisterInMainChain(TTypesChain TypeChain, uint64_t BlockID, const THash& BlockHash,
                                               const TWallet& AWallet) {
    return RegisterInMainChain(TypeChain, BlockID, BlockHash, AWallet, SpeakerWitness(AWallet));
}

// The witness the initial speaker's blocks name: the account the signing
// wallet has, or 0 (the genesis account) while it has none. Never the
// all-ones "no account" value or another wallet's account, which the chain
// check and every importing node refuse.
uint64_t TBlockChainInquiries::SpeakerWitness(const TWallet& AWallet) const {
    const uint64_t id = AccountsChain->GetID(AWallet.GetAddress());
    return id == UINT64_MAX ? 0 : id;
}

bool TBlockChainInquiries::RegisterInMainChain(TTypesChain TypeChain, uint64_t BlockID, const THash& BlockHash,
                                               const TWallet& AWallet, uint64_t AWitness) {
    std::lock_guard writeLock(FCSWriteBlocks);
    TSpeakerBatch batch(*MainChain);
    return RegisterInBatch(TypeChain, BlockID, BlockHash, AWallet, AWitness) && batch.Commit();
}

bool TBlockChainInquiries::RegisterInBatch(TTypesChain TypeChain, uint64_t BlockID, const THash& BlockHash,
                                           const TWallet& AWallet, uint64_t AWitness) {
    TMainTrxV0 trx;
    trx.MainInfo.IDChain = static_cast<uint8_t>(TypeChain);
    trx.MainInfo.IDBlock = static_cast<int32_t>(static_cast<uint32_t>(BlockID));
    trx.MainInfo.HashBlock = BlockHash;
    trx.SignTrx(AWallet);
    if (trx.OwnerSign.IsEmpty()) return false;
    MainChain->SetBlock(TMainBlockV1(trx, THash{}).GetData());
    TBaseChain::TBatchApproval report;
    return MainChain->RunApproveLoop(SignAsOrator(AWallet, AWitness), report).size() == 1 && report.LastWritten;
}

bool TBlockChainInquiries::SpeakerKeySigns(const TWallet& AWallet) {
    // The wallet is known by a digest of its key pair, so no copy of its
    // private key is kept here; the digest reuses this thread's context, as
    // it is taken for every transaction.
    const TDigest digest = Sha256Digest(AWallet.PubKey.View(), AWallet.PrivKey.View());
    if (!FSignerChecked || digest != FSignerKeys) {
        FSignerSigns = !AWallet.IsEmpty() && AWallet.KeyPairSigns();
        FSignerKeys = digest;
        FSignerChecked = true;
    }
    return FSignerSigns;
}

uint64_t TBlockChainInquiries::ApproveAtOnce(TTypesChain TypeChain, const TWallet& AWallet) {
    std::lock_guard writeLock(FCSWriteBlocks);
    TSpeakerBatch batch(*MainChain);
    bool own = true;
    const uint64_t count = ApproveInBatch(TypeChain, AWallet, batch, own);
    if (!batch.Commit())
        throw std::runtime_error("the blocks of " + TypesChainToStr(TypeChain) + " and their main blocks could not be "
                                 "flushed to disk; none of them is kept");
    return count;
}

void TBlockChainInquiries::NameUnnamedBlocks(const TWallet& AWallet, uint64_t AWitness) {
    // Every chain block the speaker writes is named by one main block, so
    // the chains hold as many blocks as the main chain unless a crash came
    // between their syncs.
    const TTypesChain kinds[] = {TTypesChain::Accounts,      TTypesChain::MultiSigns,   TTypesChain::VotingResults,
                                 TTypesChain::Commissions,   TTypesChain::Tokens,       TTypesChain::Transfers,
                                 TTypesChain::Mining,        TTypesChain::Service,      TTypesChain::ServiceResult,
                                 TTypesChain::Mined};
    std::map<TTypesChain, uint64_t> last, named;
    uint64_t blocks = 0;
    for (TTypesChain k : kinds) blocks += last[k] = FLinkChain.ChainOf(k)->GetLastBlockID();
    const uint64_t mainLast = MainChain->GetLastBlockID();
    if (blocks == mainLast) return;
    // The newest main block naming each chain, searched from the end until
    // every chain with blocks has one.
    size_t open = 0;
    for (TTypesChain k : kinds) open += last[k] > 0;
    constexpr uint64_t kStep = 1024;
    for (uint64_t end = mainLast + 1; end > 1 && open > 0;) {
        const uint64_t from = end > kStep + 1 ? end - kStep : 1;
        const auto read = MainChain->GetBlocks(from, end - from);
        if (read.size() != end - from) throw std::runtime_error("the main chain cannot be read");
        for (auto it = read.rbegin(); it != read.rend() && open > 0; ++it) {
            if (!*it) continue;
            const auto* block = dynamic_cast<const TMainBlockV0*>(it->get());  // version 1 too
            if (!block) continue;
            const TMainInfoV0* info = &block->Trx.MainInfo;
            const auto kind = static_cast<TTypesChain>(info->IDChain);
            if (!last.count(kind) || named.count(kind) || last[kind] == 0) continue;
            named[kind] = static_cast<uint32_t>(info->IDBlock);
            --open;
        }
        end = from;
    }
    for (TTypesChain k : kinds) {
        const uint64_t first = (named.count(k) ? named[k] : 0) + 1;
        if (first > last[k]) continue;
        BlockChainLogs.DoAlert("TBlockChainInquiries.ApproveAtOnce",
                               "blocks " + UInt64Text(first) + " to " + UInt64Text(last[k]) + " of " +
                                   TypesChainToStr(k) + " are named by no main block; naming them");
        for (uint64_t id = first; id <= last[k]; ++id) {
            const auto block = FLinkChain.ChainOf(k)->GetBlock(id);
            if (!block || !RegisterInBatch(k, id, block->GetHash(), AWallet, AWitness))
                throw std::runtime_error("block " + UInt64Text(id) + " of " + TypesChainToStr(k) +
                                         " cannot be named in the main chain");
        }
    }
}

uint64_t TBlockChainInquiries::ApproveInBatch(TTypesChain TypeChain, const TWallet& AWallet, TSpeakerBatch& ABatch,
                                              bool& AOwnWritten) {
    // Every block of this call names the account the wallet has when it starts.
    const uint64_t witness = SpeakerWitness(AWallet);
    if (!FUnnamedChecked) {
        NameUnnamedBlocks(AWallet, witness);
        FUnnamedChecked = true;
    }
    // Registers the blocks an approval of AKind wrote, in their order.
    uint64_t count = 0;
    auto registerAll = [&](TTypesChain AKind, const std::vector<THelpInfoMainChain>& AWritten) {
        for (const THelpInfoMainChain& b : AWritten) {
            if (!RegisterInBatch(AKind, b.ID, b.Hash, AWallet, witness))
                throw std::runtime_error("block " + UInt64Text(b.ID) + " of " + TypesChainToStr(AKind) +
                                         " is not registered in the main chain");
            ++count;
        }
    };
    // Approves the chain into the batch; AOwnWritten stays true only while
    // the image the caller added last to each chain approved is written.
    auto approve = [&](TBaseChain& AChain) {
        ABatch.Touch(AChain);
        TBaseChain::TBatchApproval report;
        auto written = AChain.RunApproveLoop(SignAsOrator(AWallet, witness), report);
        AOwnWritten = AOwnWritten && report.LastWritten;
        return written;
    };
    switch (TypeChain) {
        case TTypesChain::Accounts: registerAll(TypeChain, approve(*AccountsChain)); break;
        case TTypesChain::Tokens: {
            const auto tokens = approve(*TokensChain);
            registerAll(TypeChain, tokens);
            // Each token written issues its whole volume to its owner.
            for (const THelpInfoMainChain& b : tokens) {
                const auto token = TokensChain->GetKindBlock(b.ID);
                if (!token) throw std::runtime_error("token " + UInt64Text(b.ID) + " cannot be read");
                TTransferTrxV0 emission;
                emission.TransferInfo.DateTimeUnix = platform::UnixSecondsNow();
                emission.TransferInfo.DirectFrom = 0;
                emission.TransferInfo.DirectTo = token->Trx.TokensInfo.Owner;
                emission.TransferInfo.Amount = token->Trx.TokensInfo.Volume;
                emission.TransferInfo.TokenID = b.ID;
                emission.SignTrx(AWallet);
                TransferChain->SetBlock(TTransferBlockV1(emission, THash{}).GetData());
            }
            registerAll(TTypesChain::Transfers, approve(*TransferChain));
            break;
        }
        case TTypesChain::Transfers: registerAll(TypeChain, approve(*TransferChain)); break;
        case TTypesChain::Mining:
        case TTypesChain::Service: {
            // A mining right and a service are written with the transfer
            // that pays for them: a service's fee left in the transfer cache
            // would be lost by a crash, or by a later group that fails, while
            // the service stays. A record whose payment was not written is
            // not taken either.
            TBaseChain& records = *FLinkChain.ChainOf(TypeChain);
            const auto payments = approve(*TransferChain);
            if (!AOwnWritten) DropLastPending(records);
            const auto written = approve(records);
            registerAll(TTypesChain::Transfers, payments);
            registerAll(TypeChain, written);
            break;
        }
        case TTypesChain::ServiceResult: registerAll(TypeChain, approve(*ServiceResultChain)); break;
        case TTypesChain::Mined: registerAll(TypeChain, approve(*MinedChain)); break;
        // Multi-signatures, voting results and commissions have no approval
        // of their own: they wait in their caches for a batch.
        default: break;
    }
    return count;
}

void TBlockChainInquiries::DropLastPending(TBaseChain& AChain) {
    TPendingImages images = AChain.TakeCache();
    if (images.empty()) return;
    TPendingImages keep;
    for (size_t i = 0; i + 1 < images.size(); ++i) keep.push_back(images[i]);
    AChain.PutBackCache(std::move(keep));
    AChain.RecycleCache(std::move(images));
}
