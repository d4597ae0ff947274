/*
 * Decides whether a record's bytes carry the signature of the account that answers for them.
 * RecordSignerVerifies calls Verify, which parses the bytes by kind, finds the signer's key and
 * passes key, payload and signature to SignedBy. The key mostly comes from AKeys by an account
 * number in the record, but an account record brings its own, and a service result needs its
 * service read first to learn the owner.
 */
#include "facade/RecordSigners.h"

#include <exception>

#include "AppCore/CryptoCore/Sha256.h"
#include "chain/AccountBlock.h"
#include "chain/CommissionChain.h"
#include "chain/MinedChain.h"
#include "chain/MiningChain.h"
#include "chain/MultiSignChain.h"
#include "chain/ServiceChain.h"
#include "chain/ServiceResultChain.h"
#include "chain/Signing.h"
#include "chain/TokensBlock.h"
#include "chain/TransferBlock.h"
#include "chain/VotingResultChain.h"

namespace {

template <class TInfo>
bool SignedBy(const TPublicKey& AKey, const TInfo& APayload, const TSignedHash& ASign) {
    // An all-zero key belongs to no account that can sign; the check would
    // only fail (and log) in the crypto layer.
    return !AKey.IsEmpty() && CheckPayload(AKey.View(), APayload, ASign);
}

// The account that registered service AServiceID; nothing when there is none.
bool ServiceOwner(const TLinkChain& ALinkChain, uint64_t AServiceID, uint64_t& AOwner) {
    TServiceChain* chain = ALinkChain.ServiceChain;
    // Service numbers start at 1 here, so 0 and numbers past the last block are refused before the
    // chain is read. AOwner is written only on success.
    if (!chain || AServiceID == 0 || AServiceID > chain->GetLastBlockID()) return false;
    const auto block = chain->GetKindBlock(AServiceID);
    if (!block) return false;
    AOwner = block->Trx.ServiceInfo.Owner;
    return true;
}

bool Verify(const TLinkChain& ALinkChain, TAccountKeys& AKeys, TTypesChain AKind, TByteView ARecord,
            uint64_t APoolSigner) {
    switch (AKind) {
        case TTypesChain::Accounts: {
            const auto t = TAccountTrxV0::FromBytes(ARecord);
            // The key comes from the record itself, so the signature alone would prove only that
            // someone holds that key. The hash comparison ties the key to the claimed address.
            return t && Sha256Hash(t->AccountInfo.PublicKey.View()) == t->AccountInfo.Address &&
                   SignedBy(t->AccountInfo.PublicKey, t->AccountInfo, t->OwnerSign);
        }
        case TTypesChain::Tokens: {
            const auto t = TTokensTrxV0::FromBytes(ARecord);
            return t && SignedBy(AKeys.Get(t->TokensInfo.Owner), t->TokensInfo, t->OwnerSign);
        }
        case TTypesChain::Transfers: {
            const auto t = TTransferTrxV0::FromBytes(ARecord);
            if (!t) return false;
            const uint64_t from = t->TransferInfo.DirectFrom;
            // A transfer from account 0 with APoolSigner 5 is checked against account 5's key,
            // while one from account 8 uses account 8's key whatever APoolSigner is.
            return SignedBy(AKeys.Get(from == 0 ? APoolSigner : from), t->TransferInfo, t->OwnerSign);
        }
        case TTypesChain::MultiSigns: {
            const auto t = TMultiSignTrxV0::FromBytes(ARecord);
            return t &&
                   SignedBy(AKeys.Get(static_cast<uint64_t>(t->MultiSignInfo.ValID)), t->MultiSignInfo, t->OwnerSign);
        }
        case TTypesChain::VotingResults: {
            const auto t = TVotingResultTrxV0::FromBytes(ARecord);
            return t && SignedBy(AKeys.Get(t->VotingResultInfo.VotingOwnerID), t->VotingResultInfo, t->OwnerSign);
        }
        case TTypesChain::Commissions: {
            const auto t = TCommissionTrxV0::FromBytes(ARecord);
            return t && SignedBy(AKeys.Get(t->CommissionInfo.ownerId), t->CommissionInfo, t->OwnerSign);
        }
        case TTypesChain::Mining: return TMiningTrxV0::FromBytes(ARecord).has_value();
        case TTypesChain::Service: {
            const auto t = TServiceV0::FromBytes(ARecord);
            return t && SignedBy(AKeys.Get(t->ServiceInfo.Owner), t->ServiceInfo, t->OwnerSign);
        }
        case TTypesChain::ServiceResult: {
            const auto t = TServiceResultV0::FromBytes(ARecord);
            uint64_t owner = 0;
            // The order matters: owner holds the service's owner only after ServiceOwner returns
            // true, so the key lookup must come after it.
            return t && ServiceOwner(ALinkChain, t->ServiceResultInfo.ID, owner) &&
                   SignedBy(AKeys.Get(owner), t->ServiceResultInfo, t->OwnerSign);
        }
        case TTypesChain::Mined: {
            const auto t = TMinedTrxV0::FromBytes(ARecord);
            return t && SignedBy(AKeys.Get(t->MinedInfo.IDWitness), t->MinedInfo, t->OwnerSign);
        }
        // These kinds are named instead of left to a default, so a compiler that warns on
        // unhandled enumerators can point out a newly added kind. They fall through to the final
        // false.
        case TTypesChain::Main:
        case TTypesChain::VoteRequest:
        case TTypesChain::FastIndex: break;
    }
    return false;
}

}  // namespace

bool RecordSignerVerifies(const TLinkChain& ALinkChain, TAccountKeys& AKeys, TTypesChain AKind, TByteView ARecord,
                          uint64_t APoolSigner) {
    try {
        // Parsing, chain reads and key lookups all run inside this try, so a std::exception from
        // them refuses the record instead of reaching the caller.
        return Verify(ALinkChain, AKeys, AKind, ARecord, APoolSigner);
    } catch (const std::exception&) {
        return false;
    }
}
