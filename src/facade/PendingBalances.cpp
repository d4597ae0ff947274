/*
 * Tracks what is left of each balance during a run. The first lookup of a pair reads the stored
 * balance, and later deductions lower only this copy. Init must come first, as it links the chain
 * and drops earlier figures.
 */
#include "facade/PendingBalances.h"

#include "chain/TransferChain.h"

bool TBalance::Init(const TLinkChain& ALinkChain) {
    FBalances.clear();
    FLinkChain = ALinkChain.IsOk() ? ALinkChain : TLinkChain{};
    return FLinkChain.IsOk();
}

TPairTokenBalance* TBalance::Entry(uint64_t AIDWallet, uint64_t AIDToken) {
    if (AIDWallet == 0 || !FLinkChain.IsOk()) return nullptr;
    const TKey key{AIDWallet, AIDToken};
    if (const auto it = FBalances.find(key); it != FBalances.end()) return &it->second;
    const uint64_t stored = FLinkChain.TransfersChain->GetBalance(AIDWallet, AIDToken);
    return &FBalances.emplace(key, TPairTokenBalance{AIDToken, stored, false, true}).first->second;
}

TPairTokenBalance TBalance::GetBalance(uint64_t AIDWallet, uint64_t AIDToken) {
    const TPairTokenBalance* e = Entry(AIDWallet, AIDToken);
    return e ? *e : TPairTokenBalance::Empty();
}

TPairTokenBalance TBalance::CalculateNewBalance(uint64_t AIDWallet, uint64_t AIDToken, uint64_t AValue) {
    TPairTokenBalance* e = Entry(AIDWallet, AIDToken);
    // From a stored 100, taking 60 leaves 40; a second 60 is then refused and the 40 stays.
    if (!e || e->Balance == 0 || e->Balance < AValue) return TPairTokenBalance::Empty();
    e->Balance -= AValue;
    return *e;
}
