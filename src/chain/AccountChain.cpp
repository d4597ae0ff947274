/*
 * Adds the account rules to the general chain: which registrations are accepted, what goes into
 * the address index and which event follows. The base chain calls these overrides while approving
 * and storing; lookups by address or by id go straight to the fast index. That index has to stay
 * in step with the chain, because AcceptBlock relies on it to refuse an address already
 * registered.
 */
#include "chain/AccountChain.h"

#include "AppCore/CryptoCore/Sha256.h"
#include "AppCore/Logs.h"
#include "AppCore/Notifyer.h"

TAccountChain::TAccountChain(const std::string& AName) try : TPositionalChain(AName) {
    OpenFastIndex();
} catch (const std::exception& e) {
    // A constructor's function-level handler rethrows when it ends, so the failure is logged here
    // and still reaches the creator.
    AccountChainLog.DoError("TAccountChain.Create", std::string(" ERROR ") + e.what());
}

// Closed here because virtual calls made from a base destructor no longer reach this class's
// overrides.
TAccountChain::~TAccountChain() { Close(); }

bool TAccountChain::IndexImage(uint64_t AID, TByteView AData) {
    TAccountBlockV0 block;
    if (!block.SetData(AData)) {
        AccountChainLog.DoError("AddToFastIndex", " ERROR block " + UInt64Text(AID) + " is not an account image");
        return false;
    }
    // The block number is the key of the entry, which makes it the account id.
    return FFastIndex->SetData(AID, block.Trx.AccountInfo.Address);
}

bool TAccountChain::AddToFastIndex(TByteView AData) {
    if (!IndexNext(AData)) return false;
    // Raised with the index lock released: subscribers may look the account up.
    static constexpr uint8_t kEvent[] = {7, 7, 7, 7};
    RaiseAfterFlush(TEvents::nOnAcceptCC, kEvent);
    return true;
}

bool TAccountChain::AcceptBlock(TBaseBlock& ABlock) {
    const TAccountInfoV0& info = static_cast<TAccountBlockV0&>(ABlock).Trx.AccountInfo;
    // Only the owner of the key may register its address.
    if (Sha256Hash(info.PublicKey.View()) != info.Address) return false;
    // All ones is the index's answer for an unknown address, so a known one is refused.
    return FFastIndex->GetID(info.Address) == UINT64_MAX;
}

void TAccountChain::AfterApprove(const TBaseBlock& ABlock, bool AWritten) {
    if (!AWritten) return;
    const TAccountInfoV0& info = static_cast<const TAccountBlockV0&>(ABlock).Trx.AccountInfo;
    BlockChainLogs.DoAlert("ApproveBlocks", "Address: " + info.Address.ToString() + "Header: " + ABlock.Header.LogText());
}

std::vector<THelpInfoMainChain> TAccountChain::Approve(const TBlockSigner& ASign) {
    try {
        return RunApproveLoop(ASign);
    } catch (const std::exception& e) {
        // RunApproveLoop has put the images it did not reach back into the cache before the
        // exception arrives here.
        AccountChainLog.DoError("TAccountChain.ApproveBlocks", std::string(" ERROR ") + e.what());
        return {};
    }
}

uint64_t TAccountChain::GetID(const THash& AHash) const { return FFastIndex->GetID(AHash); }

bool TAccountChain::GetIDB(uint64_t& ID, const THash& AName) const {
    ID = FFastIndex->GetID(AName);
    if (ID != UINT64_MAX) return true;
    // 0 is also a valid account id, so the returned bool, not the id, tells whether the address
    // was found.
    ID = 0;
    return false;
}

THash TAccountChain::GetName(uint64_t AID) const { return FFastIndex->GetName(AID); }
