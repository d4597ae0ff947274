#include "facade/ApproveCached.h"

#include <exception>
#include <stdexcept>

#include "chain/AccountChain.h"
#include "chain/BaseChain.h"
#include "chain/MainBlock.h"
#include "chain/MinedChain.h"
#include "chain/MiningChain.h"
#include "chain/ServiceChain.h"
#include "chain/TokensChain.h"
#include "chain/TransferChain.h"
#include "consensus/ConsensusValues.h"
#include "facade/BytesToBaseBlock.h"
#include "facade/MiningPayment.h"
#include "facade/RangeStatement.h"
#include "facade/RecordSigners.h"

namespace {

// Also the value GetID gives for an address that is not registered, which AcceptByKind relies on.
constexpr uint64_t NoAccount = ~uint64_t{0};
// A transaction dated this many whole minutes or more from now, either way,
// is too old (or too early) to approve.
constexpr int64_t MaxAgeMinutes = 10;

bool TooOld(int64_t AUnixSeconds) {
    return MinutesBetweenUnix(TUnixTime::Now(), TUnixTime(AUnixSeconds)) >= MaxAgeMinutes;
}

// The transfer rule: the sender holds the amount in the run's balances
// (the reward pool, account 0, is exempt), the transfer is fresh, and
// neither side is the all-ones account. An accepted transfer is debited.
bool AcceptTransfer(TApproveRun& ARun, const TTransferInfoV0& t) {
    // The run's balances already include the debits of earlier transfers: a sender with 100 who
    // sends 60 twice has 40 left at the second one, which is refused. Nothing here credits the
    // receiver.
    if (t.DirectFrom != 0 && ARun.Balances.GetBalance(t.DirectFrom, t.TokenID).Balance < t.Amount) return false;
    if (TooOld(t.DateTimeUnix)) return false;
    if (t.DirectTo == NoAccount || t.DirectFrom == NoAccount) return false;
    // The debit comes after all the tests, so a refused transfer leaves the balances as they were.
    if (t.DirectFrom != 0) ARun.Balances.CalculateNewBalance(t.DirectFrom, t.TokenID, t.Amount);
    return true;
}

// The kind's rule on a block whose signer is checked; what the block
// registers is remembered, so a second one in the same run is refused.
bool AcceptByKind(TApproveRun& ARun, TBaseBlock& ABlock) {
    const TLinkChain& link = ARun.FLinkChain;
    switch (ABlock.Header.TypeBlock) {
        case TTypesChain::Accounts: {
            const THash& address = static_cast<TAccountBlockV0&>(ABlock).Trx.AccountInfo.Address;
            return link.AccountsChain->GetID(address) == NoAccount && ARun.Addresses.insert(address).second;
        }
        case TTypesChain::Tokens: {
            const TSymbol& symbol = static_cast<TTokensBlockV0&>(ABlock).Trx.TokensInfo.Symbol;
            return link.TokensChain->GetIDToken(symbol) == 0 && ARun.Symbols.insert(symbol).second;
        }
        case TTypesChain::Transfers: {
            const TTransferInfoV0& info = static_cast<TTransferBlockV0&>(ABlock).Trx.TransferInfo;
            if (AcceptTransfer(ARun, info)) {
                // The intake writes a right's payment as the only version-0 transfer.
                if (ABlock.Header.VersionData == 0 && PaysForMiningRight(info, info.DirectFrom, ARun.MiningPrice))
                    ARun.MiningPaid.insert(info.DirectFrom);
                return true;
            }
            if (ABlock.Header.VersionData == 1)
                ARun.Log.DoAlert("TrxBytesToBaseBlock", "TransferInfo: " + info.ToString());
            return false;
        }
        case TTypesChain::Mining: {
            // Transfers are approved before rights, so a right whose payment
            // was refused (or never came) finds none.
            const uint64_t owner = static_cast<TMiningBlockV0&>(ABlock).Trx.MiningInfo.OwnerID;
            return ARun.MiningPaid.count(owner) != 0 && !link.MiningChain->CheckOwner(owner) &&
                   ARun.MiningOwners.insert(owner).second;
        }
        case TTypesChain::Service: {
            const std::string name = static_cast<TServiceBlockV0&>(ABlock).Trx.ServiceInfo.Name.ToString();
            return link.ServiceChain->GetIDService(name) == 0 &&
                   ARun.ServiceNames.insert(TName::FromString(name)).second;
        }
        case TTypesChain::Mined: {
            // Only the node that computed a reward run approves it.
            const TMinedInfoV0& info = static_cast<TMinedBlockV0&>(ABlock).Trx.MinedInfo;
            return info.IDWitness == ARun.PrivKeyID && !TooOld(info.DateTime);
        }
        case TTypesChain::MultiSigns:
        case TTypesChain::Commissions:
        case TTypesChain::ServiceResult: return true;
        default: return false;
    }
}

// The chains whose caches a run takes, in the order it takes them.
constexpr TTypesChain kCacheOrder[] = {
    TTypesChain::Accounts, TTypesChain::MultiSigns,    TTypesChain::Commissions,
    TTypesChain::Tokens,   TTypesChain::Transfers,     TTypesChain::Mining,
    TTypesChain::Service,  TTypesChain::ServiceResult, TTypesChain::Mined,
};

using TTaken = TTakenImages;

// Both ends of the range are included. A failed signing throws, so a run never continues with an
// unsigned range.
TSignedHash SignRange(const TApproveRun& ARun, TTypesChain AChain, uint64_t ABegin, uint64_t AEnd) {
    TSignedHash sign;
    if (!SignRangeStatement(ARun.PrivKey.View(), ARun.PrivKeyID, AChain, ABegin, AEnd, sign))
        throw std::runtime_error("the statement of " + TypesChainToStr(AChain) + " blocks " + UInt64Text(ABegin) +
                                 " to " + UInt64Text(AEnd) + " cannot be signed");
    return sign;
}

}  // namespace

void PutBackTaken(std::vector<TTakenImages>& ATaken) {
    for (TTakenImages& t : ATaken) {
        TPendingImages back;
        for (size_t i = 0; i < t.Images.size(); ++i)
            if (!t.Refused[i]) back.push_back(t.Images[i]);
        t.Chain->PutBackCache(std::move(back));
    }
    ATaken.clear();
}

TApproveRun::TApproveRun(const TLinkChain& ALinkChain, uint64_t APrivKeyID, const TPrivateKey& APrivKey, TLogs& ALog)
    : FLinkChain(ALinkChain),
      Blocks(ALinkChain),
      Keys(ALinkChain),
      PrivKeyID(APrivKeyID),
      PrivKey(APrivKey),
      Log(ALog) {
    Balances.Init(ALinkChain);
    if (ALinkChain.TokensChain) MiningPrice = MiningRightPrice(*ALinkChain.TokensChain);
}

// A null result means this image is refused and the run can go on; an exception means the run
// itself cannot. The steps go from reading the header to decoding, the signer check, the kind's
// rule and finally the signing.
TBlockRef TrxBytesToBaseBlock(TApproveRun& ARun, TByteView AImage) {
    if (!ARun.FLinkChain.IsOk()) return nullptr;
    const auto header = THeader::FromBytes(AImage);
    if (!header) return nullptr;
    const TTypesChain kind = header->TypeBlock;
    const TBlockRef newest = ARun.Blocks.GetBlock(kind);
    if (!newest) return nullptr;
    // Version 0 is accepted for every kind, version 1 for transfers alone.
    if (header->VersionData != 0 && !(kind == TTypesChain::Transfers && header->VersionData == 1)) return nullptr;
    TBlockRef block = BytesToBaseBlock(AImage);
    if (!block) return nullptr;
    if (!RecordSignerVerifies(ARun.FLinkChain, ARun.Keys, kind, block->GetDataWithoutHeader(), ARun.PrivKeyID))
        return nullptr;
    // This has to follow the signer check, because it debits balances and remembers names: an
    // image with a bad signature must not use up a name or spend a balance.
    if (!AcceptByKind(ARun, *block)) return nullptr;

    // The new block is linked to the newest one by hash and number. The reference points into that
    // block, which newest keeps alive until the signing is done.
    const THash& previousHash = newest->Header.CurrentHash;
    const uint64_t previousID = newest->Header.IDBlock;
    const bool signedOnce = kind == TTypesChain::Transfers && header->VersionData == 1;
    // ApproveAllCached sets the range signature before it hands over the first transfer; any other
    // caller has to do the same for version 1.
    if (signedOnce && !ARun.TransferSign)
        throw std::logic_error("no transfer-range signature for a version-1 transfer");
    const bool signedBlock =
        signedOnce ? block->SignBlock3(ARun.PrivKeyID, ARun.PrivKey, previousHash, previousID, *ARun.TransferSign)
                   : block->SignBlock2(ARun.PrivKeyID, ARun.PrivKey, previousHash, previousID);
    if (!signedBlock) {
        ARun.Log.DoError("TrxBytesToBaseBlock", "ERROR: the block cannot be signed");
        // By now the kind's rule has changed the run's state, so the failure ends the run instead
        // of counting as a refusal.
        throw std::runtime_error("the block cannot be signed");
    }
    return block;
}

// Makes the main block that records one chain block by kind, number and hash. These are copied, so
// AChainBlock has to be signed and final before the call.
TBlockRef CreateMainBlock(TApproveRun& ARun, const TBaseBlock& AChainBlock) {
    const TBlockRef newest = ARun.Blocks.GetBlock(TTypesChain::Main);
    if (!newest) throw std::runtime_error("no newest main block");
    TMainTrxV0 trx;
    trx.MainInfo.IDChain = static_cast<uint8_t>(AChainBlock.Header.TypeBlock);
    // The record keeps the low 32 bits of the block number.
    trx.MainInfo.IDBlock = static_cast<int32_t>(static_cast<uint32_t>(AChainBlock.Header.IDBlock));
    trx.MainInfo.HashBlock = AChainBlock.Header.CurrentHash;
    trx.SignTrx2(ARun.PrivKeyID, ARun.PrivKey);
    if (trx.OwnerSign.IsEmpty()) throw std::runtime_error("the main record cannot be signed");

    const THash& previousHash = newest->Header.CurrentHash;
    const uint64_t previousID = newest->Header.IDBlock;
    TBlockRef block;
    bool signedBlock = false;
    // The main range signature is present only while transfers are handled, so their main blocks
    // are version 1 and those of all other kinds version 0.
    if (ARun.MainSign) {
        block = std::make_shared<TMainBlockV1>(trx, previousHash);
        signedBlock = block->SignBlock3(ARun.PrivKeyID, ARun.PrivKey, previousHash, previousID, *ARun.MainSign);
    } else {
        block = std::make_shared<TMainBlockV0>(trx, previousHash);
        signedBlock = block->SignBlock2(ARun.PrivKeyID, ARun.PrivKey, previousHash, previousID);
    }
    if (!signedBlock) throw std::runtime_error("the main block cannot be signed");
    return block;
}

int32_t ApproveAllCached(TApproveRun& ARun, std::vector<TChainPair>& APairs, std::string& AError,
                         std::vector<TTakenImages>* ATaken) {
    AError.clear();
    std::vector<TTaken> taken;
    TTypesChain handled = TTypesChain::Main;
    TBlockRef lastChainBlock;
    int32_t made = 0;
    try {
        ARun.Blocks.SetLastBlocks(ARun.FLinkChain);
        for (TTypesChain kind : kCacheOrder) {
            handled = kind;
            TBaseChain* chain = ARun.FLinkChain.ChainOf(kind);
            if (!chain) throw std::runtime_error("no chain of " + TypesChainToStr(kind));
            taken.push_back({chain, chain->GetCacheBlocks(), {}});
            TTaken& t = taken.back();
            t.Refused.assign(t.Images.size(), false);
            if (t.Images.empty()) continue;

            const bool transfers = kind == TTypesChain::Transfers;
            if (transfers) {
                const TBlockRef main = ARun.Blocks.GetBlock(TTypesChain::Main);
                const TBlockRef transfer = ARun.Blocks.GetBlock(TTypesChain::Transfers);
                if (!main || !transfer) throw std::runtime_error("no newest main or transfer block");
                const uint64_t n = t.Images.size(), m = main->Header.IDBlock, tr = transfer->Header.IDBlock;
                ARun.MainSign = SignRange(ARun, TTypesChain::Main, m + 1, m + n);
                ARun.TransferSign = SignRange(ARun, TTypesChain::Transfers, tr + 1, tr + n);
            }
            for (size_t i = 0; i < t.Images.size(); ++i) {
                handled = kind;
                TBlockRef block = TrxBytesToBaseBlock(ARun, t.Images[i]);
                if (!block) {
                    t.Refused[i] = true;
                    if (transfers) {
                        const THeader h = THeader::FromBytes(t.Images[i]).value_or(THeader{});
                        const std::string at = "[" + std::to_string(i) + "]";
                        ARun.Log.DoAlert("TMemoryChains.ApproveAllCachedToBytes",
                                         "TransfersChain CacheBlocks" + at + "Header" + at +
                                             ": {IDBlock: " + UInt64Text(h.IDBlock) +
                                             "; TypeBlock: " + std::to_string(static_cast<unsigned>(h.TypeBlock)) +
                                             "; WitnessID: " + UInt64Text(h.WitnessID) + "}");
                    }
                    continue;
                }
                lastChainBlock = block;
                ARun.Blocks.SetBlock(kind, block);
                handled = TTypesChain::Main;
                TBlockRef main = CreateMainBlock(ARun, *block);
                ARun.Blocks.SetBlock(TTypesChain::Main, main);

                TChainPair pair;
                pair.FLinkChain = ARun.FLinkChain;
                pair.FBlockIDMainChain = main->Header.IDBlock;
                pair.FMainBlock = std::move(main);
                pair.FTypeChain = static_cast<uint8_t>(kind);
                pair.FBlockIDChain = block->Header.IDBlock;
                pair.FChainBlock = std::move(block);
                APairs.push_back(std::move(pair));
                ++made;
            }
            if (transfers) {
                ARun.MainSign.reset();
                ARun.TransferSign.reset();
            }
        }
        if (ATaken) *ATaken = std::move(taken);
        return made;
    } catch (const std::exception& e) {
        const THeader last = lastChainBlock ? lastChainBlock->Header : THeader{};
        AError = "Header: " + last.LogText() + " TypeChain: " + TypesChainToStr(handled) + " ERROR: " + e.what();
        ARun.Log.DoError("TMemoryChains.ApproveAllCachedToBytes", std::string("ERROR: ") + e.what());
        ARun.MainSign.reset();
        ARun.TransferSign.reset();
        try {
            PutBackTaken(taken);
        } catch (const std::exception& p) {
            ARun.Log.DoError("TMemoryChains.ApproveAllCachedToBytes", std::string("ERROR: ") + p.what());
        }
        return -1;
    }
}
