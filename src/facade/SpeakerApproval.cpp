// The initial speaker's approval at intake, and the registration of a
// written block in the main chain. The speaker signs as the orator of a
// batch does: a version-1 block carries the wallet's signature of the
// statement that it approved that one block, every other block the
// wallet's signature of its hash.
#include <exception>
#include <stdexcept>
#include <vector>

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
    TMainTrxV0 trx;
    trx.MainInfo.IDChain = static_cast<uint8_t>(TypeChain);
    trx.MainInfo.IDBlock = static_cast<int32_t>(static_cast<uint32_t>(BlockID));
    trx.MainInfo.HashBlock = BlockHash;
    trx.SignTrx(AWallet);
    if (trx.OwnerSign.IsEmpty()) return false;
    MainChain->SetBlock(TMainBlockV1(trx, THash{}).GetData());
    return MainChain->RunApproveLoop(SignAsOrator(AWallet, AWitness)).size() == 1;
}

uint64_t TBlockChainInquiries::ApproveAtOnce(TTypesChain TypeChain, const TWallet& AWallet) {
    // Every block of this call names the account the wallet has when it starts.
    const uint64_t witness = SpeakerWitness(AWallet);
    const TPrivateKey& key = AWallet.PrivKey;
    // Registers the blocks an approval of AKind wrote, in their order.
    uint64_t count = 0;
    auto registerAll = [&](TTypesChain AKind, const std::vector<THelpInfoMainChain>& AWritten) {
        for (const THelpInfoMainChain& b : AWritten) {
            if (!RegisterInMainChain(AKind, b.ID, b.Hash, AWallet, witness))
                throw std::runtime_error("block " + UInt64Text(b.ID) + " of " + TypesChainToStr(AKind) +
                                         " is not registered in the main chain");
            ++count;
        }
    };
    auto approveTransfers = [&] { return TransferChain->RunApproveLoop(SignAsOrator(AWallet, witness)); };
    switch (TypeChain) {
        case TTypesChain::Accounts: registerAll(TypeChain, AccountsChain->ApproveBlocks2(witness, key)); break;
        case TTypesChain::Tokens: {
            const auto tokens = TokensChain->ApproveBlocks2(witness, key);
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
            registerAll(TTypesChain::Transfers, approveTransfers());
            break;
        }
        case TTypesChain::Transfers: registerAll(TypeChain, approveTransfers()); break;
        case TTypesChain::Mining: {
            const auto payments = approveTransfers();
            const auto rights = MiningChain->ApproveBlocks2(witness, key);
            registerAll(TTypesChain::Transfers, payments);
            registerAll(TypeChain, rights);
            break;
        }
        case TTypesChain::Service: registerAll(TypeChain, ServiceChain->ApproveBlocks2(witness, key)); break;
        case TTypesChain::ServiceResult: registerAll(TypeChain, ServiceResultChain->ApproveBlocks2(witness, key)); break;
        case TTypesChain::Mined: registerAll(TypeChain, MinedChain->ApproveBlocks2(witness, key)); break;
        // Multi-signatures, voting results and commissions have no approval
        // of their own: they wait in their caches for a batch.
        default: break;
    }
    return count;
}
