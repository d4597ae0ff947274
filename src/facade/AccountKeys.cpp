/*
 * Reads account keys from their blocks and remembers the non-empty ones; a standard exception
 * during the read ends as the empty key.
 */
#include "facade/AccountKeys.h"

#include <exception>

#include "chain/AccountChain.h"

TPublicKey GetAccountData(const TLinkChain& ALinkChain, uint64_t AAccountID) {
    try {
        if (!ALinkChain.AccountsChain || AAccountID > ALinkChain.AccountsChain->GetLastBlockID()) return {};
        const auto block = ALinkChain.AccountsChain->GetKindBlock(AAccountID);
        if (!block || block->Header.VersionData != 0) return {};
        return block->Trx.AccountInfo.PublicKey;
    } catch (const std::exception&) {
        return {};
    }
}

const TPublicKey& TAccountKeys::Get(uint64_t AAccountID) {
    if (const auto it = FKeys.find(AAccountID); it != FKeys.end()) return it->second;
    const TPublicKey key = GetAccountData(FLinkChain, AAccountID);
    if (key.IsEmpty()) return FNone;
    // unordered_map keeps references to its elements valid when it grows, so keys handed out
    // earlier stay usable while this object lives.
    return FKeys.emplace(AAccountID, key).first->second;
}
