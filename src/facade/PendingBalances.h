// The balances an approval run has left each account so far: a transfer is
// tested against what the stored balance minus the run's earlier transfers
// leaves, so two transfers that together exceed a balance cannot both pass.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "facade/LinkChain.h"

// One pending balance of an account in a token.
struct TPairTokenBalance {
    uint64_t IDToken = 0;
    uint64_t Balance = 0;  // in the token's smallest unit
    bool IsNope = true;    // true in the free entry, false in a loaded one
    bool IsSet = false;    // true once loaded from the stored balance

    static TPairTokenBalance Empty() { return TPairTokenBalance{}; }
    bool IsEmpty() const { return *this == Empty(); }
    bool operator==(const TPairTokenBalance&) const = default;
};

class TBalance {
public:
    // False (and nothing tracked) when the link is incomplete.
    bool Init(const TLinkChain& ALinkChain);
    void Clear() { FBalances.clear(); }

    // The pending balance of (AIDWallet, AIDToken), loaded from the transfer
    // chain's balances the first time the pair is met. Account 0, the reward
    // pool, is not tracked: it answers the free entry.
    TPairTokenBalance GetBalance(uint64_t AIDWallet, uint64_t AIDToken);
    // Takes AValue off the pending balance when it holds at least AValue (and
    // is not 0) and answers the new entry; else changes nothing and answers
    // the free entry.
    TPairTokenBalance CalculateNewBalance(uint64_t AIDWallet, uint64_t AIDToken, uint64_t AValue);

private:
    struct TKey {
        uint64_t Wallet;
        uint64_t Token;
        bool operator==(const TKey&) const = default;
    };
    struct TKeyHash {
        size_t operator()(const TKey& k) const noexcept {
            return static_cast<size_t>(k.Wallet * 0x9E3779B97F4A7C15ull ^ (k.Token + 0x632BE59BD9B4E019ull));
        }
    };
    TPairTokenBalance* Entry(uint64_t AIDWallet, uint64_t AIDToken);

    TLinkChain FLinkChain;
    std::unordered_map<TKey, TPairTokenBalance, TKeyHash> FBalances;
};
