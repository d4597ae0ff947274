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

namespace {

TParsedKeyRef ReadKey(const TLinkChain& ALinkChain, uint64_t AAccountID) {
    const TPublicKey key = GetAccountData(ALinkChain, AAccountID);
    if (key.IsEmpty()) return nullptr;
    return std::make_shared<const TParsedKey>(key);
}

}  // namespace

TParsedKeyRef TAccountKeyCache::Get(const TLinkChain& ALinkChain, uint64_t AAccountID) {
    const TAccountChain* chain = ALinkChain.AccountsChain;
    if (!chain) return nullptr;
    const uint64_t cutBacks = chain->CutBacks();
    {
        std::lock_guard lock(FMutex);
        if (FChain != chain || FCutBacks != cutBacks) {
            FKeys.clear();
            FChain = chain;
            FCutBacks = cutBacks;
        }
        if (const auto it = FKeys.find(AAccountID); it != FKeys.end()) return it->second;
    }
    TParsedKeyRef key = ReadKey(ALinkChain, AAccountID);
    if (!key) return nullptr;
    std::lock_guard lock(FMutex);
    // Kept only while the chain is still the one it was read from.
    if (FChain == chain && FCutBacks == chain->CutBacks()) FKeys.emplace(AAccountID, key);
    return key;
}

size_t TAccountKeyCache::Size() const {
    std::lock_guard lock(FMutex);
    return FKeys.size();
}

const TParsedKey* TAccountKeys::Parsed(uint64_t AAccountID) {
    if (const auto it = FKeys.find(AAccountID); it != FKeys.end()) return it->second.get();
    TParsedKeyRef key = FShared ? FShared->Get(FLinkChain, AAccountID) : ReadKey(FLinkChain, AAccountID);
    if (!key) return nullptr;
    return FKeys.emplace(AAccountID, std::move(key)).first->second.get();
}

const TPublicKey& TAccountKeys::Get(uint64_t AAccountID) {
    const TParsedKey* key = Parsed(AAccountID);
    return key ? key->Bytes() : FNone;
}
